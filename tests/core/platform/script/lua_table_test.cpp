/*
 * Checks reading a Lua table through its wrapper by number keys: plain values, nested tables and
 * colours, with a default for what is missing. The getters must leave the stack as they found it,
 * so a string lies below them while they run.
 */
#include "core/platform/script/lua_table.h"

#include <gtest/gtest.h>

#include <string>

#include "wrapper_fixture.h"

namespace {

TEST_F(WrapperTest, TableGettersReadNumberKeysAndKeepTheStack) {
  mScript.DoLuaString("return { 10, '20', 'text', { 1, 0.5 }, true, nil, { 0.25, 0.5, 0.75, 1, 9 } }", -1, 1);
  TLuaTable table(L());
  lua_pushstring(L(), "below");
  const struct {
    double key;
    double number;       // default 99
    const char* text;    // default "dflt"
    bool isTable;
  } cases[] = {
      {1, 10, "10", false},  {2, 20, "20", false}, {3, 0, "text", false}, {4, 0, "", true},
      {5, 0, "", false},     {6, 99, "dflt", false}, {8, 99, "dflt", false}, {1.5, 99, "dflt", false},
  };
  for (const auto& c : cases) {
    // The default stands only for a missing field: key 6 is nil and gives 99, while "text" at key
    // 3 is present but no number and gives 0. Key 1.5 is not rounded to 1, so it is missing too.
    EXPECT_EQ(table.GetNumber(c.key, 99), c.number) << c.key;
    EXPECT_EQ(table.GetString(c.key, "dflt"), c.text) << c.key;
    EXPECT_EQ(table.GetTable(c.key) != nullptr, c.isTable) << c.key;
    EXPECT_EQ(lua_gettop(L()), 1) << c.key;
  }
  EXPECT_TRUE(table.PushField(3));
  EXPECT_STREQ(lua_tostring(L(), -1), "text");
  // A missing field pushes nothing, so the height stays 2: "below" and "text".
  EXPECT_FALSE(table.PushField(6));
  EXPECT_EQ(lua_gettop(L()), 2);
  lua_settop(L(), 0);

  // A wrapper of something that is not a table answers its defaults.
  for (const char* value : {"nil", "5", "print"}) {
    lua_getglobal(L(), value);  // (the global "5" is nil too)
    if (std::string(value) == "5") {
      lua_pop(L(), 1);
      lua_pushnumber(L(), 5);
    }
    TLuaTable odd(L());
    EXPECT_EQ(odd.GetNumber(1, 3), 3) << value;
    EXPECT_EQ(odd.GetTable(1), nullptr) << value;
  }

  const TColorF fallback(0.1f, 0.2f, 0.3f, 0.4f);
  // Components the table lacks come from the fallback: { 1, 0.5 } gives red and green, and blue
  // 0.3 and alpha 0.4 are kept. In the next check the fifth entry, 9, is ignored.
  EXPECT_EQ(table.GetColor(4, fallback), TColorF(1, 0.5f, 0.3f, 0.4f));
  EXPECT_EQ(table.GetColor(7, fallback), TColorF(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(table.GetColor(1, fallback), fallback);  // not a table
  EXPECT_EQ(table.GetColor(9, fallback), fallback);  // missing
  EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace
