/*
 * Converts channels between integers and floats; packing clamps through TColor, SetBytes does not
 * clamp.
 */
#include "base/math/color_f.h"

void TColorF::SetBytes(int red, int green, int blue, int alpha) {
  r = red / 255.0f;
  g = green / 255.0f;
  b = blue / 255.0f;
  a = alpha / 255.0f;
}

TColor TColorF::ToColor() const {
  const float rgba[4] = {r, g, b, a};
  return TColor(rgba);
}
