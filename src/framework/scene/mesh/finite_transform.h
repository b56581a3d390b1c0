#pragma once

#include <cmath>

#include "base/math/matrix4.h"

// True when every element of the matrix is a finite number. The renderer
// refuses a world transform with NaN or infinite elements and keeps the
// previous one, so geometry under such a transform would be drawn in the
// wrong place: nodes skip the draw instead.
inline bool IsFiniteTransform(const TMatrix4& matrix) {
  for (const auto& row : matrix.m)
    for (float element : row)
      if (!std::isfinite(element)) return false;
  return true;
}
