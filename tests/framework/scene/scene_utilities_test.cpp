/*
 * Checks the string helpers on small tables of cases, and the Lua function GetFiles on a folder
 * tree made for the test.
 */
#include "framework/scene/util/scene_utilities.h"

#include <gtest/gtest.h>

#include "../core/framework_fixture.h"

namespace {

TEST(SceneUtilities, StringOfCharsAndReplace) {
  EXPECT_EQ(StringOfChars(3, '\t'), TString("\t\t\t"));
  EXPECT_EQ(StringOfChars(0, 'x'), TString(""));
  const struct {
    const char *text, *from, *to, *expected;
  } cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},
      {"abc", "x", "y", "abc"},      // nothing to replace
      {"aaa", "a", "aa", "aaaaaa"},  // replacements are not searched again
      {"Abc", "a", "x", "Abc"},      // case counts
      {"abc", "", "x", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(StringReplace(c.text, c.from, c.to), TString(c.expected)) << c.text;
}

class GetFilesTest : public FrameworkTest {};

TEST_F(GetFilesTest, ListsTheFolderAndOptionallyItsSubFolders) {
  Put("assets/levels/a.lua", "");
  Put("assets/levels/b.lua", "");
  Put("assets/levels/deep/c.lua", "");
  Put("assets/other/d.lua", "");
  Put("assets/7/e.lua", "");
  LuaWorld world;
  lua_State* L = world.get();
  lua_register(L, "GetFiles", LuaGetFiles);
  // List joins the paths into one string, so each case checks their order as well. It passes its
  // arguments on as given, which lets a case leave out the second one and show that subfolders are
  // then included.
  ASSERT_EQ(Run(L, "function List(...) local t = GetFiles(unpack(arg)); return table.concat(t, ' ') end"), "");
  const struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"List('levels', false)", "levels/a.lua levels/b.lua"},
      {"List('levels')", "levels/a.lua levels/b.lua levels/deep/c.lua"},
      {"List('levels', true)", "levels/a.lua levels/b.lua levels/deep/c.lua"},
      {"List(7)", "7/e.lua"},
      {"List(nil)", ""},
      {"List({})", ""},
  };
  // A number serves as a folder name, while nil or a table gives an empty list rather than an
  // error; table.concat would fail on anything but a table.
  for (const auto& c : cases) {
    ASSERT_EQ(Run(L, std::string("gList = ") + c.call), "") << c.call;
    EXPECT_EQ(Global(L, "gList"), c.expected) << c.call;
  }
}

}  // namespace
