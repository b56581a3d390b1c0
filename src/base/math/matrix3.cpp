/*
 * Composes and applies 2-D affine transforms on row vectors. Multiply chains whole transforms,
 * while Rotate and Scale go through MultiplyLinear and so change the axes alone. Products are
 * built in a local first, so that writing the target cannot disturb an operand still being read.
 */
#include "base/math/matrix3.h"

#include <cmath>

TMatrix3::TMatrix3() : TMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}

TMatrix3::TMatrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22)
    : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}

TMatrix3::TMatrix3(const float* e) : TMatrix3(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]) {}

TMatrix3& TMatrix3::operator/=(float s) {
  for (auto& row : m)
    for (float& v : row) v /= s;
  return *this;
}

bool TMatrix3::operator==(const TMatrix3& o) const {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

void TMatrix3::TransformPoint(TVec2& out, const TVec2& p, const TMatrix3& t) {
  out = TransformPoint(p, t);
}

TVec2 TMatrix3::TransformPoint(const TVec2& p, const TMatrix3& t) {
  // The third column is never read; it is taken to be (0, 0, 1).
  return {p.x * t.m[0][0] + p.y * t.m[1][0] + t.m[2][0], p.x * t.m[0][1] + p.y * t.m[1][1] + t.m[2][1]};
}

void TMatrix3::Multiply(TMatrix3& out, const TMatrix3& a, const TMatrix3& b) {
  TMatrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  out = r;
}

void TMatrix3::MultiplyLinear(TMatrix3& out, const TMatrix3& a, const TMatrix3& b) {
  TMatrix3 r;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
    r.m[i][2] = 0.0f;
  }
  // Taking a's row whole keeps its translation: (5, 7) with a scale of 2 stays (5, 7), where
  // Multiply would give (10, 14).
  for (int j = 0; j < 3; ++j) r.m[2][j] = a.m[2][j];
  out = r;
}

TMatrix3 TMatrix3::RotationMatrix(float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  // With row vectors a quarter turn takes (1, 0) to (0, 1).
  return {c, s, 0, -s, c, 0, 0, 0, 1};
}

void TMatrix3::Rotate(float angle) { MultiplyLinear(*this, *this, RotationMatrix(angle)); }

void TMatrix3::Scale(float s) { MultiplyLinear(*this, *this, TMatrix3(s, 0, 0, 0, s, 0, 0, 0, 1)); }
