#pragma once

#include "base/math/vec2.h"
#include "base/math/vec3.h"

// A 3 × 3 float matrix for 2-D affine transforms with row vectors: a point
// (x, y, 1) is multiplied on the left; the linear part is the upper-left
// 2 × 2 and the translation is m[2][0], m[2][1].
class TMatrix3 {
 public:
  float m[3][3];

  TMatrix3();  // identity
  TMatrix3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22);
  // From nine floats in memory, in row order.
  explicit TMatrix3(const float* elements);

  TVec3 Row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
  TMatrix3& operator/=(float s);
  bool operator==(const TMatrix3& o) const;

  // (x·m00 + y·m10 + m20, x·m01 + y·m11 + m21).
  static void TransformPoint(TVec2& out, const TVec2& point, const TMatrix3& matrix);
  static TVec2 TransformPoint(const TVec2& point, const TMatrix3& matrix);
  // out = a × b (a applies first). out may be a or b.
  static void Multiply(TMatrix3& out, const TMatrix3& a, const TMatrix3& b);
  // Multiplies only the 2 × 2 linear parts; the third row is a's, unchanged,
  // so the translation is not transformed. out may be a or b.
  static void MultiplyLinear(TMatrix3& out, const TMatrix3& a, const TMatrix3& b);
  // Rows (cos, sin, 0), (−sin, cos, 0), (0, 0, 1); angle in radians.
  static TMatrix3 RotationMatrix(float angle);

  // Rotates the linear part (the translation stays).
  void Rotate(float angle);
  // Scales the linear part uniformly (the translation stays).
  void Scale(float s);
};
