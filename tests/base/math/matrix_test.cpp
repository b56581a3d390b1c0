/*
 * Checks the 3x3 and 4x4 matrices mostly by transforming points whose images are easy to work out.
 * Points are row vectors: the translation sits in the last row, and in a product the left matrix
 * applies first. The two types differ in how later steps treat an existing translation, which
 * TMatrix3's Rotate and Scale leave alone while TMatrix4's change it. Exact comparison is used
 * where the arithmetic gives exact floats, and a tolerance where sines and cosines bring in
 * rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/math/matrix3.h"
#include "base/math/matrix4.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Failures are reported at these lines, not at the caller's, so the test's name has to lead to the
// failing call.
void ExpectNear(const TVec3& actual, const TVec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(Matrix3Test, ConstructionAndTransform) {
  EXPECT_EQ(TMatrix3(), TMatrix3(1, 0, 0, 0, 1, 0, 0, 0, 1));
  const float e[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const TMatrix3 fromMemory(e);
  EXPECT_EQ(fromMemory, TMatrix3(1, 2, 3, 4, 5, 6, 7, 8, 9));
  TMatrix3 divided = fromMemory;
  divided /= 2;
  EXPECT_EQ(divided.m[2][2], 4.5f);

  const TMatrix3 t(2, 0, 0, 0, 3, 0, 5, 7, 1);
  TVec2 out;
  // x is 1 * 2 + 5 = 7 and y is 1 * 3 + 7 = 10.
  TMatrix3::TransformPoint(out, TVec2(1, 1), t);
  EXPECT_EQ(out, TVec2(7, 10));
}

TEST(Matrix3Test, RotateAndScaleLeaveTheTranslationUnrotated) {
  TMatrix3 m;
  m.Rotate(kPi / 2);
  TVec2 p = TMatrix3::TransformPoint(TVec2(1, 0), m);
  EXPECT_NEAR(p.x, 0, 1e-6f);
  EXPECT_NEAR(p.y, 1, 1e-6f);

  TMatrix3 moved(1, 0, 0, 0, 1, 0, 5, 7, 1);
  moved.Rotate(kPi / 2);
  moved.Scale(2);
  EXPECT_EQ(moved.m[2][0], 5);
  EXPECT_EQ(moved.m[2][1], 7);
  // (1, 0) turns to (0, 1), doubles to (0, 2), and then the untouched translation (5, 7) brings it
  // to (5, 9).
  p = TMatrix3::TransformPoint(TVec2(1, 0), moved);
  EXPECT_NEAR(p.x, 5, 1e-5f);
  EXPECT_NEAR(p.y, 9, 1e-5f);
}

TEST(Matrix3Test, MultiplyAppliesTheLeftMatrixFirst) {
  const TMatrix3 scale(2, 0, 0, 0, 2, 0, 0, 0, 1);
  const TMatrix3 translate(1, 0, 0, 0, 1, 0, 10, 0, 1);
  TMatrix3 m;
  // Scaling first takes (1, 1) to (2, 2) and then (12, 2). The other order moves it to (11, 1) and
  // then doubles it to (22, 2).
  TMatrix3::Multiply(m, scale, translate);
  EXPECT_EQ(TMatrix3::TransformPoint(TVec2(1, 1), m), TVec2(12, 2));
  TMatrix3::Multiply(m, translate, scale);
  EXPECT_EQ(TMatrix3::TransformPoint(TVec2(1, 1), m), TVec2(22, 2));
  // The linear product ignores b's translation and keeps a's.
  TMatrix3 linear;
  TMatrix3::MultiplyLinear(linear, translate, TMatrix3(2, 0, 9, 0, 2, 9, 50, 50, 3));
  EXPECT_EQ(linear, TMatrix3(2, 0, 0, 0, 2, 0, 10, 0, 1));
  // out may be one of the inputs.
  TMatrix3 a = scale;
  // Every entry must be computed before the output is overwritten, or later sums would read
  // results instead of inputs.
  TMatrix3::Multiply(a, a, a);
  EXPECT_EQ(a, TMatrix3(4, 0, 0, 0, 4, 0, 0, 0, 1));
}

TEST(Matrix4Test, ConstructionIdentityAndTranslate) {
  TMatrix4 m(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16));
  EXPECT_EQ(m, TMatrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
  EXPECT_EQ(m.Transpose(), TMatrix4(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
  m.SetIdentity();
  EXPECT_EQ(m, TMatrix4());
  m.Scale(2, 2, 2);
  m.Translate(TVec3(1, 2, 3));
  // The translation row becomes (1, 2, 3) + (1, 0, 0) = (2, 2, 3), and the earlier scale of 2 does
  // not stretch it.
  m.Translate(1, 0, 0);  // adds, does not multiply
  EXPECT_EQ(TMatrix4::TransformPoint(TVec3(0, 0, 0), m), TVec3(2, 2, 3));
  EXPECT_EQ(TMatrix4::TransformPoint(TVec3(1, 1, 1), m), TVec3(4, 4, 5));
  // The column convention reads the last column as the translation.
  EXPECT_EQ(TMatrix4::MultiplyPoint(m.Transpose(), TVec3(1, 1, 1)), TVec3(4, 4, 5));
  // Division covers all the entries, so even the corner 1 becomes 0.5.
  m /= 2;
  EXPECT_EQ(m.m[3][3], 0.5f);
}

TEST(Matrix4Test, InverseOfARotationAndTranslation) {
  TMatrix4 m;
  // The axis has unit length: 0.36 + 0.64 = 1.
  m.RotateAxis(TVec3(0, 0.6f, 0.8f), 0.7f);
  m.RotateX(0.3f);
  m.Translate(TVec3(4, -2, 9));
  const TMatrix4 product = TMatrix4::Multiply(m, m.Inverse());
  EXPECT_TRUE(TMatrix4::IsEqual(product, TMatrix4()));
  ExpectNear(TMatrix4::TransformPoint(TMatrix4::TransformPoint(TVec3(1, 2, 3), m), m.Inverse()),
             TVec3(1, 2, 3));
}

TEST(Matrix4Test, SingularMatrixInvertsToTheIdentity) {
  // Two equal rows make the determinant 0. The result is then the identity, so a caller cannot
  // tell failure from a real inverse by the value alone.
  const TMatrix4 equalRows(1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1);
  EXPECT_EQ(equalRows.Inverse(), TMatrix4());
}

TEST(Matrix4Test, IsEqualUsesATolerance) {
  TMatrix4 a;
  // The two values bracket the tolerance, which lies between 0.00009 and 0.0002.
  a.m[1][2] = 0.00009f;
  EXPECT_TRUE(TMatrix4::IsEqual(a, TMatrix4()));
  a.m[1][2] = 0.0002f;
  EXPECT_FALSE(TMatrix4::IsEqual(a, TMatrix4()));
}

TEST(Matrix4Test, LookAtIsLeftHandedWithoutNegativeZeros) {
  const TMatrix4 view = TMatrix4::LookAt(TVec3(0, 0, -10), TVec3(0, 0, 0), TVec3(0, 1, 0));
  EXPECT_EQ(view, TMatrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1));
  // -0.0 compares equal to 0, so the matrix comparison above cannot catch a negative zero; the
  // sign bit can.
  EXPECT_FALSE(std::signbit(view.m[3][0]));
  EXPECT_FALSE(std::signbit(view.m[3][1]));
  // A point in front of the eye lands on +z.
  ExpectNear(TMatrix4::TransformPoint(TVec3(0, 0, 5), view), TVec3(0, 0, 15));
  const TMatrix4 side = TMatrix4::LookAt(TVec3(0, 0, 0), TVec3(1, 0, 0), TVec3(0, 1, 0));
  ExpectNear(TMatrix4::TransformPoint(TVec3(3, 0, 0), side), TVec3(0, 0, 3));
}

TEST(Matrix4Test, PerspectiveWithALensShift) {
  const float fov = kPi / 2;
  // Half the field of view is 45 degrees, whose cotangent is 1. That is the y scale, and the last
  // argument multiplies it to give the x scale of 2.
  const TMatrix4 p = TMatrix4::Perspective(1, 101, fov, 2);
  EXPECT_NEAR(p.m[0][0], 2, 1e-6f);
  EXPECT_NEAR(p.m[1][1], 1, 1e-6f);
  EXPECT_EQ(p.m[2][0], 0);
  EXPECT_FALSE(std::signbit(p.m[2][0]));
  EXPECT_EQ(p.m[2][1], 0);
  EXPECT_FLOAT_EQ(p.m[2][2], 101.0f / 100);
  EXPECT_EQ(p.m[2][3], 1);
  // With w equal to z, depth runs from 0 at the near plane, (1.01 - 1.01) / 1, to 1 at the far
  // plane, (102.01 - 1.01) / 101.
  EXPECT_FLOAT_EQ(p.m[3][2], -101.0f / 100);
  EXPECT_EQ(p.m[3][3], 0);
  EXPECT_EQ(p.m[0][1], 0);

  // A shift of 1 or -1 still gives a finite entry.
  EXPECT_EQ(TMatrix4::Perspective(1, 10, fov, 1, TVec2(1, 0)).m[2][0], -10000);
  EXPECT_EQ(TMatrix4::Perspective(1, 10, fov, 1, TVec2(0, -1)).m[2][1], -10000);
  const TMatrix4 shifted = TMatrix4::Perspective(1, 10, fov, 1, TVec2(0.5f, 0.5f));
  EXPECT_EQ(shifted.m[2][0], -1);
  EXPECT_EQ(shifted.m[2][1], 1);
}

TEST(Matrix4Test, RotationsFollowRowVectors) {
  TMatrix4 z;
  z.RotateZ(kPi / 2);
  ExpectNear(TMatrix4::TransformPoint(TVec3(1, 0, 0), z), TVec3(0, 1, 0));
  TMatrix4 x;
  x.RotateX(kPi / 2);
  ExpectNear(TMatrix4::TransformPoint(TVec3(0, 1, 0), x), TVec3(0, 0, 1));
  TMatrix4 y;
  y.RotateY(kPi / 2);
  ExpectNear(TMatrix4::TransformPoint(TVec3(0, 0, 1), y), TVec3(1, 0, 0));

  // Euler angles: roll about z, then pitch about x, then yaw about y.
  TMatrix4 euler;
  // The arguments come as yaw, pitch, roll, the reverse of the order in which they are applied.
  euler.RotateEuler(0.4f, 0.5f, 0.6f);
  TMatrix4 composed;
  composed.RotateZ(0.6f);
  composed.RotateX(0.5f);
  composed.RotateY(0.4f);
  EXPECT_TRUE(TMatrix4::IsEqual(euler, composed));

  // Rotations multiply on the right: an earlier translation is rotated too.
  TMatrix4 moved;
  moved.Translate(TVec3(1, 0, 0));
  moved.RotateZ(kPi / 2);
  ExpectNear(TMatrix4::TransformPoint(TVec3(0, 0, 0), moved), TVec3(0, 1, 0));
  // Scaling multiplies the translation as well, so (0, 1, 0) becomes (0, 3, 0).
  moved.Scale(2, 3, 4);
  ExpectNear(TMatrix4::TransformPoint(TVec3(0, 0, 0), moved), TVec3(0, 3, 0));
}

}  // namespace
