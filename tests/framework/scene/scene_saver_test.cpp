/*
 * Checks that a node tree saved as Lua text has the expected shape and gives the same values when
 * Lua runs it. The fixture's Save turns a node into text, SavedTextReader runs that text in its
 * own Lua state, and Eval then queries the resulting table. Number formatting and the round trip
 * live in shared functions, so that they run both under the default locale and under one with a
 * decimal comma. Further tests cover strings and keys that would break the text if written bare.
 */
#include "framework/scene/controller/scene_saver.h"

#include <gtest/gtest.h>

#include <numbers>

#include "framework/scene/nodes/v2d_node.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "support/decimal_comma_locale.h"

namespace {

// Runs saved text in a fresh state where the declaration function of each
// type returns its table, and keeps the outermost table as `saved`.
class SavedTextReader {
 public:
  SavedTextReader() : L(lua_open()) { luaL_openstdlibs(L); }
  ~SavedTextReader() { lua_close(L); }

  std::string Run(const std::string& text) {
    // Lua evaluates the inner calls first, so the root's call assigns `saved` last. Returning t
    // puts each child into its parent's list, where the tests find it as saved[1].
    const std::string prelude =
        "function V2DNode(t) t.__type = 'V2DNode'; saved = t; return t end\n"
        "function SceneNode(t) t.__type = 'SceneNode'; saved = t; return t end\n";
    return Chunk(prelude + text);
  }
  // Evaluates an expression to a string; the string's bytes are kept whole.
  std::string Eval(const std::string& expression) {
    const std::string code = "return " + expression;
    // Stays the result when the expression does not compile, fails, or gives neither a string nor
    // a number; booleans and nil therefore need tostring in the expression.
    std::string result = "(error)";
    if (luaL_loadbuffer(L, code.data(), code.size(), "=eval") == 0 && lua_pcall(L, 0, 1, 0) == 0 &&
        lua_isstring(L, -1)) {
      result.assign(lua_tostring(L, -1), lua_strlen(L, -1));
    }
    // Clears the result or the error message, but only after the copy above, as Lua may free a
    // string once it has left the stack.
    lua_settop(L, 0);
    return result;
  }

 private:
  std::string Chunk(const std::string& code) {
    int status = luaL_loadbuffer(L, code.data(), code.size(), "=saved");
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    std::string error = status == 0 ? "" : lua_tostring(L, -1);
    lua_settop(L, 0);
    return error;
  }

  lua_State* L;
};

class SceneSaverTest : public ::testing::Test {
 protected:
  SceneSaverTest() { names.Register(V2DNode::TypeId(), "V2DNode"); }

  // A depth of -1 saves the whole tree and 0 the node without its children; a precision of -1
  // leaves the number format at its default.
  std::string Save(VSceneNode& node, int depth = -1, bool pretty = false, int precision = -1) {
    return VSceneSaver(names).SaveNode(node, depth, {pretty, precision});
  }
  void ExpectSavedTreeToReadBack();

  VSceneTypeNames names;
};

TEST_F(SceneSaverTest, WritesOnlyChangedValuesInTheDeclarationShape) {
  auto root = std::make_shared<V2DNode>();
  root->SetPositionXY(10, 20);
  auto child = std::make_shared<V2DNode>();
  child->SetLayer(2);
  root->AddChild(child);
  EXPECT_EQ(Save(*root), "V2DNode{x=10,y=20,V2DNode{layer=2,},};");
  EXPECT_EQ(Save(*root, 0), "V2DNode{x=10,y=20,};");
  EXPECT_EQ(Save(*root, -1, true), "V2DNode{\n\tx=10,\n\ty=20,\n\tV2DNode{\n\t\tlayer=2,\n\t},\n};\n");
  // The fixture registers only V2DNode, yet a plain node is still written under the name
  // SceneNode.
  EXPECT_EQ(Save(*VSceneNode::CreateFromFactory(&VSceneNode::Create)), "SceneNode{};");
}

// The numbers and the tree below read back as written whatever the locale:
// the text is Lua, whose point is "." in every locale.
void ExpectNumbersToFollowPrecision() {
  // Whole values drop their decimals whatever the precision, and -1 gives other values six. 1e20
  // comes out as the nearest float, and minus zero loses its sign. Infinities and NaN are written
  // as divisions because Lua has no literals for them.
  struct Case {
    double value;
    int precision;
    const char* text;
  } cases[] = {{2.0, -1, "2"},          {2.25, 2, "2.25"},
               {2.25, 0, "2"},          {0.5, -1, "0.500000"},
               {-3.0, 4, "-3"},         {1e20, -1, "100000002004087734272"},
               {-0.0, -1, "0"},         {-0.375, 2, "-0.38"},
               {INFINITY, -1, "(1/0)"}, {-INFINITY, -1, "(-1/0)"},
               {NAN, -1, "(0/0)"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SceneTextWriter::FormatNumber(c.value, c.precision), c.text) << c.value;
  }
}

void SceneSaverTest::ExpectSavedTreeToReadBack() {
  auto root = std::make_shared<V2DNode>();
  root->SetMatrix(5, -7, 2, 3, 0.5f);
  root->SetName("root");
  // Reads back as -56 below, which is 200 - 256: the blend mode is saved as a signed 8-bit value.
  root->SetBlendMode(200);
  root->SetFlip(true, false);
  root->SetAlpha(0.25f);
  root->DrawSpec().SetSourceRect({1, 2, 30, 40});
  auto child = std::make_shared<V2DNode>();
  child->SetName("kid");
  // The fourth component goes in as 0 but is expected back as 1, so the tint is not a plain round
  // trip of all four numbers.
  child->SetTint(1, 0, 0, 0);
  root->AddChild(child);

  SavedTextReader reader;
  // Stops here on an error, since every check below needs the `saved` table.
  ASSERT_EQ(reader.Run(Save(*root)), "");
  EXPECT_EQ(reader.Eval("saved.__type .. saved.name .. saved[1].__type .. saved[1].name"),
            "V2DNoderootV2DNodekid");
  EXPECT_EQ(reader.Eval("tostring(saved.x) .. ',' .. saved.y .. ',' .. saved.blend .. ',' .. "
                        "tostring(saved.hflip) .. ',' .. saved.alpha"),
            "5,-7,-56,true,0.25");
  EXPECT_EQ(reader.Eval("saved.scale[1] .. ',' .. saved.scale[2] .. ',' .. saved.rotation"),
            "2,3,0.5");
  EXPECT_EQ(reader.Eval("table.concat(saved.source, ',') .. ';' .. table.concat(saved[1].tint, ',')"),
            "1,2,30,40;1,0,0,1");
}

TEST_F(SceneSaverTest, NumbersFollowPrecisionAndNonFiniteValuesStayReadable) {
  ExpectNumbersToFollowPrecision();
}

TEST_F(SceneSaverTest, SavedTreeReadsBackAsEqualValues) { ExpectSavedTreeToReadBack(); }

TEST_F(SceneSaverTest, NumbersAndTheSavedTreeAreAsWrittenWhereTheLocaleHasADecimalComma) {
  const test_support::DecimalCommaLocale comma;
  // Without such a locale the test is skipped, as a pass would prove nothing about the comma.
  if (comma.Name() == nullptr) GTEST_SKIP() << comma.kMissing;
  ExpectNumbersToFollowPrecision();
  ExpectSavedTreeToReadBack();
}

TEST_F(SceneSaverTest, EmbeddedStringsReadBackUnchangedAndNeverRunCode) {
  // Quotes, brackets and line breaks could end a Lua string early. The byte 1 before the digit 7
  // checks the escape's width: a short \1 followed by 7 would read as \17, a single byte 17. The
  // length of 11 takes in the literal's closing zero byte, so that string has a zero in the middle
  // and one at the end.
  const std::string hostile[] = {
      "plain",
      "say \"hi\"",
      "back\\slash\\",
      "line\nbreak\r\ttab",
      "]] .. (function() pwned = true end)() .. [[",
      "\", pwned = true, x = \"",
      std::string("nul\0byte\x01" "7", 11),
      "\x7f\xc3\xa9 utf-8",
  };
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    auto node = std::make_shared<V2DNode>();
    node->SetName(name);
    // A new state for each name keeps a `pwned` set by one case from showing up in the next.
    SavedTextReader reader;
    ASSERT_EQ(reader.Run(Save(*node)), "");
    EXPECT_EQ(reader.Eval("saved.name"), name);
    EXPECT_EQ(reader.Eval("tostring(pwned)"), "nil");
  }
}

TEST_F(SceneSaverTest, KeysThatAreNotPlainNamesAreBracketed) {
  VSceneDescription d;
  d.typeName = "V2DNode";
  d.SetString("end", "a");
  d.SetString("two words", "b");
  d.SetString("x=1,y", "c");
  // Not a reserved word in standard Lua, yet expected in brackets like `end`.
  d.SetString("continue", "d");
  EXPECT_EQ(
      SceneTextWriter::Write(d, {}),
      "V2DNode{[\"end\"]=\"a\",[\"two words\"]=\"b\",[\"x=1,y\"]=\"c\",[\"continue\"]=\"d\",};");
  // A type name that is not a plain identifier is replaced by SceneNode, so its text never becomes
  // a call. The search from position 0 tests only the start of the output.
  d.typeName = "os.exit() V2DNode";
  EXPECT_EQ(SceneTextWriter::Write(d, {}).rfind("SceneNode{", 0), 0u);
}

}  // namespace
