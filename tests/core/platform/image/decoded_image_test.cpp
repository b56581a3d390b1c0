/*
 * Pins the square edge computed for an image size and the range of sizes accepted for decoding.
 */
#include "core/platform/image/decoded_image.h"

#include <gtest/gtest.h>

namespace {

// The larger side decides: 64 stays 64, while 65 x 1 needs 128. The last case also requires
// kMaxImageSide to be a power of two.
TEST(SquareEdgeTest, SmallestPowerOfTwoNotBelowLargerSide) {
  const struct {
    int width, height, edge;
  } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 2, 4}, {64, 64, 64}, {65, 1, 128}, {100, 60, 128}, {1, 1000, 1024},
               {kMaxImageSide, kMaxImageSide, kMaxImageSide}};
  for (const auto& c : cases) {
    EXPECT_EQ(SquareEdge(c.width, c.height), c.edge) << c.width << " x " << c.height;
  }
}

TEST(SquareEdgeTest, DecodableSizesStayWithinTheLimit) {
  EXPECT_TRUE(IsDecodableSize(1, 1));
  EXPECT_TRUE(IsDecodableSize(kMaxImageSide, kMaxImageSide));
  EXPECT_FALSE(IsDecodableSize(0, 5));
  EXPECT_FALSE(IsDecodableSize(5, -1));
  EXPECT_FALSE(IsDecodableSize(kMaxImageSide + 1, 1));
  EXPECT_FALSE(IsDecodableSize(1, 1LL << 32));
}

}  // namespace
