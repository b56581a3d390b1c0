/*
 * Runs one table of doubles through the clamping conversion to three integer types, then tries two
 * narrower types with one value each.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/math/clamped_integer.h"

namespace {

// Truncated toward zero inside the range, the nearest end outside it
// (infinities too), NaN as 0: no number converts by undefined behaviour.
TEST(ClampedInteger, TruncatesInsideTheRangeAndClampsOutside) {
  const double inf = std::numeric_limits<double>::infinity();
  // A row holds one input and its expected result for the three types. For example, -2.9 becomes
  // -2 when signed but 0 as uint32_t, whose range starts at 0.
  const struct {
    double number;
    int32_t int32;
    uint32_t uint32;
    // 9.3e18 lies above the largest int64_t, about 9.22e18, so that row clamps even the widest
    // type.
    int64_t int64;
  } cases[] = {
      {0.0, 0, 0u, 0},
      {2.9, 2, 2u, 2},
      {-2.9, -2, 0u, -2},
      {-0.5, 0, 0u, 0},
      {2147483647.5, INT32_MAX, 2147483647u, 2147483647},
      {2147483648.0, INT32_MAX, 2147483648u, 2147483648},
      {-2147483648.9, INT32_MIN, 0u, -2147483648},
      {-2147483649.0, INT32_MIN, 0u, -2147483649},
      {4294967295.9, INT32_MAX, UINT32_MAX, 4294967295},
      {4294967296.0, INT32_MAX, UINT32_MAX, 4294967296},
      {1e10, INT32_MAX, UINT32_MAX, 10000000000},
      {9.3e18, INT32_MAX, UINT32_MAX, INT64_MAX},
      {-1e300, INT32_MIN, 0u, INT64_MIN},
      {inf, INT32_MAX, UINT32_MAX, INT64_MAX},
      {-inf, INT32_MIN, 0u, INT64_MIN},
      {std::nan(""), 0, 0u, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampedInt32(c.number), c.int32) << c.number;
    EXPECT_EQ(ClampedInteger<uint32_t>(c.number), c.uint32) << c.number;
    EXPECT_EQ(ClampedInteger<int64_t>(c.number), c.int64) << c.number;
  }
  EXPECT_EQ(ClampedInteger<uint8_t>(300.0), 255);
  EXPECT_EQ(ClampedInteger<int16_t>(-40000.0), INT16_MIN);
}

}  // namespace
