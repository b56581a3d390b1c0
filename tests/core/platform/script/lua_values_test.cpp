/*
 * Checks the conversions between Lua strings and the engine's, above all that quoted text,
 * compiled as a Lua literal, gives back the same bytes.
 */
#include "core/platform/script/lua_values.h"

#include <gtest/gtest.h>

#include <string>

#include "wrapper_fixture.h"

namespace {

TEST_F(WrapperTest, QuotedStringsReadBackAsThemselves) {
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  // The digit right after a NUL matters: Lua reads up to three digits after a backslash, so a NUL
  // written as \0 before a 1 would read back as the single byte \01.
  const std::string cases[] = {
      "",
      "plain text",
      "assets/?;?;../?;../../?",
      "it's \"quoted\" \\ back\\slashed",
      "'; os.exit() --",
      "]] [[ ]=]",
      std::string("nul\0" "1 digits after", 16),
      "line\nbreak\r\ttab",
      everyByte,
  };
  for (const std::string& text : cases) {
    const TString quoted = LuaQuoteString(text.data(), static_cast<unsigned>(text.size()));
    mScript.DoLuaString((TString("return ") + quoted).CStr(), -1, 1);
    ASSERT_EQ(lua_type(L(), -1), LUA_TSTRING) << quoted.CStr();
    // The length comes from Lua, since building the string from the pointer alone would stop at
    // the first NUL.
    EXPECT_EQ(std::string(lua_tostring(L(), -1), lua_strlen(L(), -1)), text) << quoted.CStr();
    lua_settop(L(), 0);
  }
}

// The one quoter escapes what a double-quoted literal needs and leaves a
// single quote as it is, so scene files and table text keep their form.
TEST_F(WrapperTest, QuotedStringsKeepSingleQuotesAndEscapeDoubleOnes) {
  EXPECT_EQ(LuaQuoteString(std::string("it's \"x\"\\")), "\"it's \\\"x\\\"\\\\\"");
}

TEST_F(WrapperTest, EngineStringConversions) {
  lua_pushnumber(L(), 2.5);
  EXPECT_EQ(LuaToEngineString(L(), -1), "2.5");
  lua_newtable(L());
  // A table has no string form here and gives an empty string, while the number above converts.
  EXPECT_EQ(LuaToEngineString(L(), -1), "");
  LuaPushEngineString(L(), "pushed");
  EXPECT_STREQ(lua_tostring(L(), -1), "pushed");
  lua_settop(L(), 0);
}

}  // namespace
