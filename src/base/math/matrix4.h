#pragma once

#include "base/math/vec2.h"
#include "base/math/vec3.h"
#include "base/math/vec4.h"

// A 4 × 4 float matrix for 3-D transforms and projections with row vectors:
// a point (x, y, z, 1) is multiplied on the left, the translation lives in
// the last row (m[3][0], m[3][1], m[3][2]). Look-at and perspective matrices
// are left-handed.
class TMatrix4 {
 public:
  float m[4][4];

  TMatrix4();  // identity
  TMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  TMatrix4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3);

  TVec4 Row(int i) const { return {m[i][0], m[i][1], m[i][2], m[i][3]}; }
  void SetIdentity();
  TMatrix4& operator/=(float s);
  bool operator==(const TMatrix4& o) const;

  // Adds t to the translation row (not a multiplication).
  void Translate(const TVec3& t);
  void Translate(float x, float y, float z) { Translate(TVec3(x, y, z)); }

  // out = a × b, each element summed in the order k = 0..3 in float. out may be a or b.
  static void Multiply(TMatrix4& out, const TMatrix4& a, const TMatrix4& b);
  static TMatrix4 Multiply(const TMatrix4& a, const TMatrix4& b);
  TMatrix4 Transpose() const;
  // The inverse by cofactors; the identity when the determinant is exactly 0.
  TMatrix4 Inverse() const;
  // True when every element differs by less than 0.0001.
  static bool IsEqual(const TMatrix4& a, const TMatrix4& b);

  // The point as a row vector (w = 1) times the matrix; no division by w.
  static TVec3 TransformPoint(const TVec3& point, const TMatrix4& matrix);
  // The column convention: the matrix times the point as a column (w = 1).
  static TVec3 MultiplyPoint(const TMatrix4& matrix, const TVec3& point);

  // The left-handed view matrix looking from eye at target.
  static TMatrix4 LookAt(const TVec3& eye, const TVec3& target, const TVec3& up);
  // The left-handed perspective projection with a lens shift `offset`;
  // fieldOfView in radians.
  static TMatrix4 Perspective(float nearPlane, float farPlane, float fieldOfView, float aspect,
                              const TVec2& offset = TVec2());

  // Each multiplies this matrix on the right by a rotation or a scale.
  void RotateAxis(const TVec3& axis, float angle);  // the axis is used as given (unit length)
  void RotateX(float angle);
  void RotateY(float angle);
  void RotateZ(float angle);
  // A roll about z, then a pitch about x, then a yaw about y.
  void RotateEuler(float yaw, float pitch, float roll);
  void Scale(float sx, float sy, float sz);
};
