/*
 * Checks that a cheat code is a repeatable 16-character text tied to one computer name and one
 * key: the tests make a code, then alter one input at a time and expect the check to fail.
 */
#include "core/platform/settings/cheat_code.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>


namespace {

TEST(CheatCodeTest, BelongsToOneComputerAndOneKey) {
  const TString code = MakeCheatCode("COMPUTER", "key");
  EXPECT_EQ(code.Length(), 16u);
  for (unsigned i = 0; i < code.Length(); ++i)
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(code.CharAt(i))) ||
                std::isdigit(static_cast<unsigned char>(code.CharAt(i))));
  EXPECT_EQ(code, MakeCheatCode("COMPUTER", "key"));
  EXPECT_TRUE(IsCheatCodeValid(code, "COMPUTER", "key"));
  EXPECT_FALSE(IsCheatCodeValid(code, "COMPUTES", "key"));
  EXPECT_FALSE(IsCheatCodeValid(code, "COMPUTER", "kez"));
  // A valid code cut to 15 characters or grown to 17 is refused, so no prefix match is enough.
  EXPECT_FALSE(IsCheatCodeValid(code.Substr(0, 15), "COMPUTER", "key"));
  EXPECT_FALSE(IsCheatCodeValid(code + 'A', "COMPUTER", "key"));
  // An empty computer or key is refused even with the code made from it.
  EXPECT_FALSE(IsCheatCodeValid(MakeCheatCode("", "key"), "", "key"));
  EXPECT_FALSE(IsCheatCodeValid(MakeCheatCode("COMPUTER", ""), "COMPUTER", ""));
}

}  // namespace
