#include "core/platform/script/window_style.h"

#include <gtest/gtest.h>

#include <string>

#include "wrapper_fixture.h"

namespace {

TEST_F(WrapperTest, WindowStyleSearchesItsTableThenTheDefaultChain) {
  mScript.DoLuaString(
      "gCurrentDefaultStyle = { b = 'default b', shared = 'default', parent = { c = 'grandparent c', n = 4 } }\n"
      "return { a = 'own a', shared = 'own', flag = 0, word = 'yes', parent = { d = 'own parent d' } }",
      -1, 1);
  TLuaTable wrapper(L());
  TWindowStyle style(&wrapper);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"a", "own a"}, {"b", "default b"}, {"c", "grandparent c"}, {"shared", "own"},
      {"d", "none"},  // the window style's own parent is not searched
      {"zzz", "none"},
  };
  lua_pushnumber(L(), 1);
  for (const auto& c : cases) {
    EXPECT_EQ(style.GetString(c.name, "none"), c.text) << c.name;
    EXPECT_EQ(lua_gettop(L()), 1) << c.name;
  }
  EXPECT_EQ(style.GetNumber("n", -1), 4);
  EXPECT_EQ(style.GetNumber("a", -1), 0);
  EXPECT_EQ(style.GetNumber("missing", -1), -1);
  EXPECT_FALSE(style.GetBool("flag", true));
  EXPECT_FALSE(style.GetBool("word", true));  // a string reads as false and is logged
  EXPECT_EQ(LogCount("PopBool used on lua string yes"), 1);
  EXPECT_TRUE(style.GetBool("missing", true));
  EXPECT_TRUE(style.GetTable("parent") != nullptr);
  EXPECT_TRUE(style.GetFunction("a") != nullptr);  // any type is wrapped
  EXPECT_EQ(style.GetTable("missing"), nullptr);
  EXPECT_EQ(style.GetFunction("missing"), nullptr);
  EXPECT_EQ(lua_gettop(L()), 1);
}

TEST_F(WrapperTest, WindowStyleEdgeShapes) {
  // No style table: global variables of the name are read.
  mScript.DoLuaString("size = 12; gCurrentDefaultStyle = nil");
  lua_pushnil(L());
  TLuaTable none(L());
  TWindowStyle unstyled(&none);
  EXPECT_EQ(unstyled.GetNumber("size", 0), 12);
  EXPECT_EQ(unstyled.GetNumber("other", 3), 3);

  // A default chain that loops ends; a window style that is the default
  // style itself still reaches the default's parents.
  mScript.DoLuaString(
      "local d = { parent = { deep = 'found' } }; d.parent.parent = d; gCurrentDefaultStyle = d; return d", -1, 1);
  TLuaTable defaultStyle(L());
  TWindowStyle looping(&defaultStyle);
  EXPECT_EQ(looping.GetString("deep", "none"), "found");
  EXPECT_EQ(looping.GetString("absent", "none"), "none");

  TWindowStyle empty(nullptr);
  EXPECT_EQ(empty.GetNumber("size", 7), 7);
  EXPECT_EQ(empty.GetTable("size"), nullptr);
  EXPECT_EQ(lua_gettop(L()), 0);
}

}  // namespace
