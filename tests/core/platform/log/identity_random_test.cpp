/*
 * Compares the random generator with std::mt19937 and with fixed outputs, seeded by one number or
 * by an array of words. Checks that a computer id depends on the first six address bytes alone and
 * that GUIDs do not repeat. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "core/platform/log/computer_id.h"
#include "core/platform/log/memory_use.h"
#include "core/platform/log/random.h"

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
  // Never seeded here: a new generator must already be in the state that the key below produces.
  TRandom byDefault;
  TRandom byArray;
  const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
  // Puts the state elsewhere first, so the match shows that SeedArray replaces whatever an earlier
  // seed left.
  byArray.Seed(1);
  byArray.SeedArray(key, 4);
  for (uint32_t value : expected) {
    EXPECT_EQ(byDefault.Next(), value);
    EXPECT_EQ(byArray.Next(), value);
  }
}

TEST(ComputerIdTest, IsSixteenStableCharactersFromTheAddress) {
  const uint8_t address[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0};
  const uint8_t sameFirstSix[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x77, 0x88};
  // Differs from the first address in the lowest bit of the sixth byte only.
  const uint8_t other[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5F, 0, 0};
  const TString id = ComputerIdFromAddress(address);
  EXPECT_EQ(id.Length(), 16u);
  EXPECT_EQ(id, ComputerIdFromAddress(address));
  EXPECT_EQ(id, ComputerIdFromAddress(sameFirstSix));  // the two spare bytes do not count
  EXPECT_NE(id, ComputerIdFromAddress(other));
  for (unsigned i = 0; i < 16; ++i) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(id.CharAt(i))));
  EXPECT_EQ(GetComputerId().Length(), 16u);
}

TEST(ComputerIdTest, GuidsAreNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    uint8_t guid[16];
    CreateGuid(guid);
    // The length is passed because a GUID may contain zero bytes, at which a plain C string would
    // end.
    seen.emplace(reinterpret_cast<const char*>(guid), sizeof guid);
  }
  EXPECT_EQ(seen.size(), 8u);
}

TEST(MemoryUseTest, CountersReadZero) {
  EXPECT_EQ(GetMemoryUsed(), 0u);
  EXPECT_EQ(GetPeakMemoryUsed(), 0u);
}

}  // namespace
