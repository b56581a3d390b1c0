/*
 * Builds and combines 3-D transforms for row vectors, where the left factor of a product applies
 * first. The rotation and scale methods act after what the matrix already does and so also turn or
 * scale its translation, while Translate only adds to the last row. The order of calls therefore
 * matters: translating by (1, 0, 0) and then scaling by 2 moves points by 2, the reverse by 1.
 */
#include "base/math/matrix4.h"

#include <cmath>

TMatrix4::TMatrix4() : TMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}

TMatrix4::TMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

TMatrix4::TMatrix4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3)
    : TMatrix4(r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w, r2.x, r2.y, r2.z, r2.w, r3.x, r3.y,
               r3.z, r3.w) {}

void TMatrix4::SetIdentity() { *this = TMatrix4(); }

TMatrix4& TMatrix4::operator/=(float s) {
  for (auto& row : m)
    for (float& v : row) v /= s;
  return *this;
}

bool TMatrix4::operator==(const TMatrix4& o) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m[i][j] != o.m[i][j]) return false;
  return true;
}

void TMatrix4::Translate(const TVec3& t) {
  m[3][0] += t.x;
  m[3][1] += t.y;
  m[3][2] += t.z;
}

void TMatrix4::Multiply(TMatrix4& out, const TMatrix4& a, const TMatrix4& b) {
  out = Multiply(a, b);
}

TMatrix4 TMatrix4::Multiply(const TMatrix4& a, const TMatrix4& b) {
  TMatrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = a.m[i][0] * b.m[0][j];
      sum += a.m[i][1] * b.m[1][j];
      sum += a.m[i][2] * b.m[2][j];
      sum += a.m[i][3] * b.m[3][j];
      r.m[i][j] = sum;
    }
  }
  return r;
}

TMatrix4 TMatrix4::Transpose() const {
  TMatrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  return r;
}

TMatrix4 TMatrix4::Inverse() const {
  const TVec4 r0 = Row(0), r1 = Row(1), r2 = Row(2), r3 = Row(3);
  // Each c is orthogonal to every row but its own, and the alternating signs make its dot product
  // with that row the same determinant each time. Set as columns, hence the transpose below, they
  // give the determinant times the identity.
  const TVec4 c0 = TVec4::Cross(r1, r2, r3);
  const TVec4 c1 = -TVec4::Cross(r0, r2, r3);
  const TVec4 c2 = TVec4::Cross(r0, r1, r3);
  const TVec4 c3 = -TVec4::Cross(r0, r1, r2);
  const float determinant = c0.Dot(r0);
  if (determinant == 0.0f) return TMatrix4();
  TMatrix4 r = TMatrix4(c0, c1, c2, c3).Transpose();
  r /= determinant;
  return r;
}

bool TMatrix4::IsEqual(const TMatrix4& a, const TMatrix4& b) {
  // The negated test makes a NaN in either matrix count as a difference.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) < 0.0001f)) return false;
  return true;
}

TVec3 TMatrix4::TransformPoint(const TVec3& p, const TMatrix4& t) {
  return {p.x * t.m[0][0] + p.y * t.m[1][0] + p.z * t.m[2][0] + t.m[3][0],
          p.x * t.m[0][1] + p.y * t.m[1][1] + p.z * t.m[2][1] + t.m[3][1],
          p.x * t.m[0][2] + p.y * t.m[1][2] + p.z * t.m[2][2] + t.m[3][2]};
}

TVec3 TMatrix4::MultiplyPoint(const TMatrix4& t, const TVec3& p) {
  return {t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][2] * p.z + t.m[0][3],
          t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][2] * p.z + t.m[1][3],
          t.m[2][0] * p.x + t.m[2][1] * p.y + t.m[2][2] * p.z + t.m[2][3]};
}

TMatrix4 TMatrix4::LookAt(const TVec3& eye, const TVec3& target, const TVec3& up) {
  TVec3 z = target - eye;
  z.Normalize();
  // up need not be perpendicular to z, but must not be parallel to it, or x has no direction. y
  // needs no normalising, being the product of two perpendicular unit vectors.
  TVec3 x = TVec3::Cross(up, z);
  x.Normalize();
  const TVec3 y = TVec3::Cross(z, x);
  // A zero dot product gives 0, not -0.
  auto negated = [](float d) { return d == 0.0f ? 0.0f : -d; };
  // The axes stand in the columns, so a point is measured along each, and the last row brings eye
  // to the origin. With eye (0, 0, -5) and target (0, 0, 0), the target lands at (0, 0, 5).
  return {x.x, y.x, z.x, 0,
          x.y, y.y, z.y, 0,
          x.z, y.z, z.z, 0,
          negated(x.Dot(eye)), negated(y.Dot(eye)), negated(z.Dot(eye)), 1};
}

TMatrix4 TMatrix4::Perspective(float nearPlane, float farPlane, float fieldOfView, float aspect,
                               const TVec2& offset) {
  const float h = std::cos(fieldOfView / 2) / std::sin(fieldOfView / 2);
  // Depth becomes w, so after the division this is a constant shift: 0.5 gives 1 for y and -1 for
  // x. An offset of 1 or -1 would divide by zero, hence the fixed value.
  auto shift = [](float o) { return std::fabs(o) == 1.0f ? -10000.0f : o / (1 - std::fabs(o)); };
  TMatrix4 r(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  // The horizontal scale is h times aspect, so aspect counts as height over width.
  r.m[0][0] = h / (1 / aspect);
  r.m[1][1] = h;
  // 0 - v rather than -v: no offset gives +0, not -0.
  r.m[2][0] = std::fabs(offset.x) == 1.0f ? -10000.0f : 0.0f - offset.x / (1 - std::fabs(offset.x));
  r.m[2][1] = shift(offset.y);
  // With m[3][2] this maps nearPlane to 0 and farPlane to 1 after dividing by w: for planes 1 and
  // 101, depth 101 gives (1.01 * 101 - 1.01) / 101 = 1.
  r.m[2][2] = farPlane / (farPlane - nearPlane);
  r.m[2][3] = 1;
  r.m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
  return r;
}

void TMatrix4::RotateAxis(const TVec3& axis, float angle) {
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const float t = 1 - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  // A positive quarter turn about z takes (1, 0, 0) to (0, 1, 0). An axis of another length would
  // distort as well as rotate.
  const TMatrix4 r(t * x * x + c, t * x * y + z * s, t * x * z - y * s, 0,
                   t * x * y - z * s, t * y * y + c, t * y * z + x * s, 0,
                   t * x * z + y * s, t * y * z - x * s, t * z * z + c, 0,
                   0, 0, 0, 1);
  *this = Multiply(*this, r);
}

void TMatrix4::RotateX(float angle) { RotateAxis({1, 0, 0}, angle); }
void TMatrix4::RotateY(float angle) { RotateAxis({0, 1, 0}, angle); }
void TMatrix4::RotateZ(float angle) { RotateAxis({0, 0, 1}, angle); }

void TMatrix4::RotateEuler(float yaw, float pitch, float roll) {
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  // The product of the RotateZ(roll), RotateX(pitch) and RotateY(yaw) matrices, in that order,
  // written out.
  const TMatrix4 r(cy * cr + sy * sp * sr, sr * cp, cy * sp * sr - sy * cr, 0,
                   sy * sp * cr - cy * sr, cr * cp, cy * sp * cr + sy * sr, 0,
                   sy * cp, -sp, cy * cp, 0,
                   0, 0, 0, 1);
  *this = Multiply(*this, r);
}

void TMatrix4::Scale(float sx, float sy, float sz) {
  *this = Multiply(*this, TMatrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1));
}
