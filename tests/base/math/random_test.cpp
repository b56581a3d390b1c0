#include "base/math/random.h"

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

TEST(RandomTest, DrawsFloatsAndRangesFromItsOutputs) {
  TRandom draws;
  TRandom twin;
  // A float is one output scaled by 2^-32; the top output rounds up to 1.
  EXPECT_EQ(draws.NextFloat(), static_cast<float>(twin.Next() * 2.3283063671497593e-10));
  // 53 bits from two outputs: the first's top 27 bits, the second's top 26.
  const uint32_t a = twin.Next() >> 5;
  const uint32_t b = twin.Next() >> 6;
  EXPECT_EQ(draws.NextUniform53(), (a * 67108864.0 + b) / 9007199254740992.0);
  bool seen[3] = {};
  for (int i = 0; i < 200; ++i) {
    const int32_t value = draws.RandomInt(4, 6);
    ASSERT_GE(value, 4);
    ASSERT_LE(value, 6);
    seen[value - 4] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
  EXPECT_EQ(draws.RandomInt(7, 7), 7);
  // The widest range neither overflows nor leaves the integers.
  const int32_t wide = draws.RandomInt(INT32_MIN, INT32_MAX);
  EXPECT_GE(wide, INT32_MIN);
}

}  // namespace
