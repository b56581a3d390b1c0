/*
 * Checks colour packing, rectangle operations and ray-triangle intersection against small values
 * worked out by hand. The colour tests go from packed bytes to floats and back, and pin down
 * rounding and clamping. The rectangle and ray tests concentrate on results a caller could
 * misread, such as an inverted intersection or a hit behind the ray's origin.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "base/math/color.h"
#include "base/math/color_f.h"
#include "base/math/ray_triangle.h"
#include "base/math/rect.h"

namespace {

TEST(ColorTest, PacksAndUnpacksBytes) {
  EXPECT_EQ(TColor().Value(), 0u);
  const TColor c(0x12, 0x34, 0x56, 0x78);
  // Alpha fills the top byte, followed by red, green and blue, although the constructor takes
  // alpha last.
  EXPECT_EQ(c.Value(), 0x78123456u);
  EXPECT_EQ(c.GetAlpha(), 0x78);
  EXPECT_EQ(c.GetRed(), 0x12);
  EXPECT_EQ(c.GetGreen(), 0x34);
  EXPECT_EQ(c.GetBlue(), 0x56);
  TColor d(0xFF345678u);
  d.SetRed(0x12);
  EXPECT_EQ(d.Value(), 0xFF125678u);
  d.SetAlpha(0);
  d.SetGreen(0xAB);
  d.SetBlue(0xCD);
  EXPECT_EQ(d.Value(), 0x0012ABCDu);
}

TEST(ColorTest, FromFloatsTruncates) {
  struct Case {
    float rgba[4];
    uint32_t expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 0x7F, 0.999 gives
  // 254.7 and so 0xFE. Values outside 0 to 1 are clamped, and NaN becomes 0.
  for (const Case& c : std::vector<Case>{{{1, 0.5f, 0, 1}, 0xFFFF7F00u},
                                         {{0, 0, 0, 0}, 0u},
                                         {{0.999f, 0.002f, 1, 0.5f}, 0x7FFE00FFu},
                                         {{2, -1, nan, 1}, 0xFFFF0000u}})
    EXPECT_EQ(TColor(c.rgba).Value(), c.expected) << std::hex << c.expected;
  EXPECT_EQ(TColorF(1, 0.5f, 0, 1).ToColor().Value(), 0xFFFF7F00u);
}

TEST(ColorFTest, BytesAndComparison) {
  TColorF c;
  EXPECT_EQ(c, TColorF(0, 0, 0, 0));
  c.SetBytes(255, 0, 51, 255);
  EXPECT_EQ(c, TColorF(1, 0, 0.2f, 1));
  EXPECT_FALSE(TColorF::NotEqual(c, TColorF(1, 0, 0.2f, 1)));
  EXPECT_TRUE(c.NotEqual(TColorF(1, 0, 0.2f, 0.99f)));
}

TEST(RectTest, IntersectIsNotNormalisedAndUnionHoldsBoth) {
  const TRect a(0, 0, 10, 10), b(5, 5, 20, 8), far(30, 30, 40, 40);
  TRect r;
  r.Intersect(a, b);
  EXPECT_EQ(r, TRect(5, 5, 10, 8));
  EXPECT_EQ(r.Width(), 5);
  EXPECT_EQ(r.Height(), 3);
  r.Intersect(a, far);
  // The larger left and top meet the smaller right and bottom, so disjoint inputs leave left 30
  // beyond right 10. Call IsEmpty before using the size.
  EXPECT_EQ(r, TRect(30, 30, 10, 10));
  EXPECT_TRUE(r.IsEmpty());
  r.Union(a, far);
  EXPECT_EQ(r, TRect(0, 0, 40, 40));
  r.Union(TRect(), TRect(5, 5, 6, 6));  // an empty rectangle still counts
  EXPECT_EQ(r, TRect(0, 0, 6, 6));
  TRect copy;
  copy.Assign(b);
  EXPECT_EQ(copy, b);
}

TEST(RayTriangleTest, HitsFromBothSidesAndMissesParallelRays) {
  const TVec3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
  struct Case {
    TVec3 origin, direction;
    bool hits;
    float t;
  };
  // t counts in lengths of the direction, which need not be a unit vector: from z = -2 along (0,
  // 0, 2) the plane is reached at t = 1.
  for (const Case& c : std::vector<Case>{{{0.25f, 0.25f, -1}, {0, 0, 1}, true, 1},
                                         {{0.25f, 0.25f, 1}, {0, 0, -1}, true, 1},
                                         {{0.25f, 0.25f, 1}, {0, 0, 1}, true, -1},  // behind the origin
                                         {{0.25f, 0.25f, -2}, {0, 0, 2}, true, 1},
                                         {{-1, 0.25f, 0}, {1, 0, 0}, false, 0},
                                         {{0.9f, 0.9f, -1}, {0, 0, 1}, false, 0},
                                         {{-0.1f, 0.5f, -1}, {0, 0, 1}, false, 0}}) {
    float t = 0;
    TVec3 hit;
    // ASSERT ends the test at the first wrong answer, since the checks below make sense only for a
    // correct hit.
    ASSERT_EQ(IntersectRayTriangle(c.origin, c.direction, p0, p1, p2, t, hit), c.hits)
        << c.origin.x << "," << c.origin.y << "," << c.origin.z;
    if (c.hits) {
      EXPECT_FLOAT_EQ(t, c.t);
      EXPECT_FLOAT_EQ(hit.x, 0.25f);
      EXPECT_FLOAT_EQ(hit.y, 0.25f);
      EXPECT_FLOAT_EQ(hit.z, 0);
    }
  }
}

}  // namespace
