/*
 * Checks that a computer id is 16 alphanumeric characters fixed by an address's first six bytes,
 * and that new GUIDs differ.
 */
#include "core/platform/log/computer_id.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <set>
#include <string>

namespace {

TEST(ComputerIdTest, IsSixteenStableCharactersFromTheAddress) {
  const uint8_t address[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0};
  const uint8_t sameFirstSix[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x77, 0x88};
  // Only the sixth byte differs, 0x5F against 0x5E, so the last counted byte must affect the id.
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
    // The explicit size keeps a zero byte in the GUID from cutting the key short.
    seen.emplace(reinterpret_cast<const char*>(guid), sizeof guid);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
