#include "base/math/vec4.h"

namespace {

// Determinant of the 3 × 3 matrix with rows (a0 a1 a2), (b0 b1 b2), (c0 c1 c2).
float Det3(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2) {
  return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

}  // namespace

TVec4 TVec4::Cross(const TVec4& a, const TVec4& b, const TVec4& c) {
  return {Det3(a.y, a.z, a.w, b.y, b.z, b.w, c.y, c.z, c.w),
          -Det3(a.x, a.z, a.w, b.x, b.z, b.w, c.x, c.z, c.w),
          Det3(a.x, a.y, a.w, b.x, b.y, b.w, c.x, c.y, c.w),
          -Det3(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z)};
}
