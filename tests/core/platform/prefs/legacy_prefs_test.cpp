#include "core/platform/prefs/legacy_prefs.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(LegacyCheckValue, SignedBytesShiftedByPosition) {
  EXPECT_EQ(LegacyCheckValue(""), 0);
  EXPECT_EQ(LegacyCheckValue("A"), 0x41);
  EXPECT_EQ(LegacyCheckValue("AB"), 0x4241);
  EXPECT_EQ(LegacyCheckValue("ABCDE"), 0x44434241 ^ 0x45);
  // 0xE9 widens with its sign: FFFFFFE9, shifted by 8 for the second byte.
  EXPECT_EQ(LegacyCheckValue("a\xE9"), static_cast<int32_t>(0x61u ^ 0xFFFFE900u));
}

}  // namespace
