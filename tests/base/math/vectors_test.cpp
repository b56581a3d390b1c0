/*
 * Checks construction, operators, dot and cross products, length and normalising of the float
 * vectors with two, three and four components. Most comparisons are exact, which works because the
 * inputs and results are small integers or halves that a float holds without rounding. Where a
 * result is rounded, as 0.6 is, EXPECT_FLOAT_EQ allows a few units in the last place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/math/vec2.h"
#include "base/math/vec3.h"
#include "base/math/vec4.h"

namespace {

TEST(VectorTest, DefaultsAreZero) {
  EXPECT_EQ(TVec2(), TVec2(0, 0));
  EXPECT_EQ(TVec3(), TVec3(0, 0, 0));
  EXPECT_EQ(TVec4(), TVec4(0, 0, 0, 0));
  const float xy[] = {3, 4};
  EXPECT_EQ(TVec2(xy), TVec2(3, 4));
  EXPECT_EQ(TVec3(TVec2(1, 2), 3), TVec3(1, 2, 3));
  EXPECT_EQ(TVec4(TVec3(1, 2, 3), 4), TVec4(1, 2, 3, 4));
}

TEST(VectorTest, Arithmetic) {
  // Step by step: (1, 2), (2, 3), (2, 1), (6, 3), (3, 1.5).
  TVec2 a(1, 2);
  a += TVec2(1, 1);
  a -= TVec2(0, 2);
  a *= 3;
  a /= 2;
  EXPECT_EQ(a, TVec2(3, 1.5f));
  EXPECT_EQ(-a, TVec2(-3, -1.5f));
  EXPECT_EQ(TVec2(1, 2) + TVec2(3, 4), TVec2(4, 6));
  EXPECT_EQ(TVec2(1, 2) - TVec2(3, 4), TVec2(-2, -2));
  EXPECT_EQ(TVec2(1, 2) * 2, TVec2(2, 4));
  EXPECT_EQ(TVec2(1, 2) / 2, TVec2(0.5f, 1));
  EXPECT_EQ(TVec2(1, 2).Dot(TVec2(3, 4)), 11);

  EXPECT_EQ(2.0f * TVec3(1, 2, 3), TVec3(2, 4, 6));
  EXPECT_EQ(TVec3(1, 2, 3) - TVec3(1, 1, 1), TVec3(0, 1, 2));
  EXPECT_EQ(TVec3(1, 2, 3).Dot(TVec3(4, 5, 6)), 32);
  EXPECT_EQ(TVec3::Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
  // Swapping the operands flips the sign, so this pair pins the order of the arguments.
  EXPECT_EQ(TVec3::Cross(TVec3(0, 1, 0), TVec3(1, 0, 0)), TVec3(0, 0, -1));

  TVec4 v(2, 4, 6, 8);
  v += TVec4(2, 0, 0, 0);
  v /= 2;
  EXPECT_EQ(v, TVec4(2, 2, 3, 4));
  EXPECT_EQ(v.Dot(TVec4(1, 1, 1, 1)), 11);
}

TEST(VectorTest, LengthAndNormalize) {
  EXPECT_EQ(TVec2(3, 4).Length(), 5);
  EXPECT_EQ(TVec2(3, 4).LengthSquared(), 25);
  EXPECT_EQ(TVec3(2, 3, 6).Length(), 7);
  // A zero vector has no direction and comes back unchanged; dividing by its length would give
  // NaN, which fails the comparison.
  EXPECT_EQ(TVec2(0, 0).Normalize(), TVec2(0, 0));
  EXPECT_EQ(TVec3(0, 0, 0).Normalize(), TVec3(0, 0, 0));
  const TVec2 n = TVec2(3, 4).Normalize();
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.y, 0.8f);
  const TVec3 m = TVec3(0, 0, -5).Normalize();
  EXPECT_EQ(m, TVec3(0, 0, -1));
}

TEST(VectorTest, EqualityIsExact) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(TVec2(1, 2).Equals(TVec2(1, 2)));
  EXPECT_TRUE(TVec2(1, 2) != TVec2(1, 2.0001f));
  // NaN differs from itself, so a vector holding one is unequal even to its twin, and != must
  // agree with Equals.
  EXPECT_FALSE(TVec2(nan, 0).Equals(TVec2(nan, 0)));
  EXPECT_TRUE(TVec2(nan, 0) != TVec2(nan, 0));
}

TEST(VectorTest, FourComponentCrossIsOrthogonalToItsInputs) {
  const TVec4 a(1, 2, 3, 4), b(0, 1, 5, 2), c(3, 0, 1, 1);
  const TVec4 n = TVec4::Cross(a, b, c);
  EXPECT_FLOAT_EQ(n.Dot(a), 0);
  EXPECT_FLOAT_EQ(n.Dot(b), 0);
  EXPECT_FLOAT_EQ(n.Dot(c), 0);
  // Orthogonality alone would accept a negated result; the unit axes fix the sign.
  EXPECT_EQ(TVec4::Cross(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), TVec4(1, 0, 0, 0));
}

}  // namespace
