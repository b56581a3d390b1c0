#include "core/platform/log/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

TEST(RandomTest, FollowsTheReferenceGenerator) {
  TRandom random;
  random.Seed(5489);
  EXPECT_EQ(random.Next(), 3499211612u);
  // Well past the first regeneration of the state.
  for (uint32_t seed : {0u, 1u, 19650218u, 0xFFFFFFFFu}) {
    random.Seed(seed);
    std::mt19937 reference(seed);
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(random.Next(), reference()) << seed << " #" << i;
  }
}

TEST(RandomTest, SeedsFromAnArrayAsTheReferenceDoes) {
  // The reference key {0x123, 0x234, 0x345, 0x456} and its published outputs.
  const uint32_t expected[] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
  TRandom byDefault;
  TRandom byArray;
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  byArray.Seed(1);
  byArray.SeedArray(key, 4);
  for (uint32_t value : expected) {
    EXPECT_EQ(byDefault.Next(), value);
    EXPECT_EQ(byArray.Next(), value);
  }
}

}  // namespace
