// The Lua value conversions of the hidden-object game.
#include "game/hidden_object/lua_value_glue.h"

#include "hog_fixture.h"

namespace {

using LuaValueGlueTest = HOGGameTest;

// Fractions are cut toward zero, so 2.9 reads as 2 and -2.9 as -2. The string '7' counts as a
// number, while a table, a boolean, a non-numeric string, a missing key and 1e30, too big for 32
// bits, all give the default -1.
TEST_F(LuaValueGlueTest, IntegerAndFloatFieldsTruncateOrFallBack) {
  const auto table = Table("{ a = 2.9, b = -2.9, c = {}, d = true, e = 'x', f = '7', "
                           "g = 1e30, parent = { h = 1.5 } }");
  struct Case {
    const char* key;
    int32_t expected;
  } cases[] = {{"a", 2},  {"b", -2}, {"c", -1}, {"d", -1},
               {"e", -1}, {"f", 7},  {"g", -1}, {"missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(LuaTableGetInt(*table, c.key, -1), c.expected) << c.key;
  EXPECT_FLOAT_EQ(LuaTableGetFloat(*table, "h", 0.0f), 1.5f);
  // Depth 0 keeps to the table, but its "parent" fields are part of it.
  EXPECT_FLOAT_EQ(LuaTableGetFloat(*table, "h", 9.0f, 0), 1.5f);
  EXPECT_FLOAT_EQ(LuaTableGetFloat(*table, "e", 9.0f), 9.0f);
  const auto array = Table("{ 4, 'five', 6.5 }");
  // Positions count from 1 as in Lua. Each default differs from the stored values, so a fallback
  // can't pass for a read: 'five' gives -3, and position 9, past the end, gives 11.
  EXPECT_EQ(LuaTableGetIntAt(*array, 1, 0), 4);
  EXPECT_EQ(LuaTableGetIntAt(*array, 2, -3), -3);
  EXPECT_EQ(LuaTableGetIntAt(*array, 3, 0), 6);
  EXPECT_EQ(LuaTableGetIntAt(*array, 9, 11), 11);
}

// An integer field reads the same at every depth, through the one integer
// pop of the framework: a number beyond 32 bits gives the default, and the
// depth counts parent handles as the table handle's own reads count them.
TEST_F(LuaValueGlueTest, IntegerFieldsAreOneReadAtEveryDepth) {
  const auto table = Table("{ big = 1e30, small = -1e30, n = 2.9, parent = { up = 4 } }");
  // Two kinds of parent meet here: "up" sits in the table's own "parent" field and is found at
  // depth 0, while "h" sits behind the parent handle and takes depth 1.
  table->SetParent(Table("{ h = 6 }"));
  const int top = lua_gettop(L());
  const struct {
    const char* key;
    int depth;
    int32_t expected;
  } cases[] = {
      {"big", kOwnInheritDepth, -1}, {"big", 0, -1}, {"small", 0, -1}, {"small", 2, -1},
      {"n", 0, 2},                   {"up", 0, 4},   {"up", kOwnInheritDepth, 4},
      {"h", 0, -1},                  {"h", 1, 6},    {"h", kOwnInheritDepth, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LuaTableGetInt(*table, c.key, -1, c.depth), c.expected) << c.key << " at " << c.depth;
    EXPECT_EQ(LuaTableGetInt(*table, c.key, -1, c.depth), table->GetInt(c.key, -1, c.depth)) << c.key;
  }
  EXPECT_FLOAT_EQ(LuaTableGetFloat(*table, "h", 0.0f, 0), 0.0f);
  EXPECT_FLOAT_EQ(LuaTableGetFloat(*table, "h", 0.0f, 1), 6.0f);
  // 4294967296 is 2 to the 32nd, whose low 32 bits are all zero, so a pop that merely wrapped
  // would give 0. Each pop consumes its value, hence the second push; only the agreement of the
  // two pops is checked.
  for (const double number : {1e30, -1e30, 4294967296.0, 2.5}) {
    lua_pushnumber(L(), number);
    const int32_t local = LuaPopIntLocal(L(), 5);
    lua_pushnumber(L(), number);
    EXPECT_EQ(local, LuaPopInt(L(), 5)) << number;
  }
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaValueGlueTest, PopsAndPushesKeepTheStackInStep) {
  lua_State* state = L();
  const int top = lua_gettop(state);
  lua_pushstring(state, "3.5");
  EXPECT_EQ(LuaPopIntLocal(state, 0), 3);
  // A boolean is no number, so the default comes back, but the value must still leave the stack.
  lua_pushboolean(state, 1);
  EXPECT_FLOAT_EQ(LuaPopFloat(state, 2.5f), 2.5f);
  EXPECT_EQ(LuaPopIntLocal(nullptr, 8), 8);
  // A null table is pushed as nil, so the caller has one slot to pop either way.
  LuaPushTable(state, nullptr);
  EXPECT_TRUE(lua_isnil(state, -1));
  lua_pop(state, 1);
  LuaPushTable(state, Table("{ 1 }"));
  EXPECT_TRUE(lua_istable(state, -1));
  lua_pop(state, 1);
  EXPECT_EQ(lua_gettop(state), top);
}

TEST_F(LuaValueGlueTest, ObjectsComeOnlyAsTheirOwnClassAndOnlyFromAnOwner) {
  auto plain = VSceneNode::CreateFromFactory(&VSceneNode::Create);
  Publish("plain", *plain);
  Publish("sprite", *container);
  lua_getglobal(L(), "plain");
  EXPECT_FALSE(LuaToSharedObject<VSprite>(L(), -1));
  EXPECT_EQ(LuaToSharedObject<VSceneNode>(L(), -1), plain);
  lua_pop(L(), 1);
  lua_getglobal(L(), "sprite");
  EXPECT_EQ(LuaToSharedObject<VSprite>(L(), -1), container);
  EXPECT_FALSE(LuaToSharedObject<VHOGObject>(L(), -1));
  lua_pop(L(), 1);
  EXPECT_EQ(SharedFromNode(*container), container);
  // A node that nothing owns is not adopted.
  VHOGObject onStack;
  // Sharing it would end in deleting an object that lives on the stack.
  EXPECT_FALSE(SharedFromNode(onStack));
}

TEST(Utf8LeadByteLengthTest, LengthsFromTheFirstByte) {
  // One, two, three and four byte leads, then a continuation byte, which counts as 1, and the
  // terminator, which counts as 0.
  const unsigned char bytes[] = {0x41, 0xC3, 0xE2, 0xF0, 0x80, 0x00};
  const int expected[] = {1, 2, 3, 4, 1, 0};
  for (size_t i = 0; i < sizeof(bytes); ++i)
    EXPECT_EQ(Utf8LeadByteLength(&bytes[i]), expected[i]) << i;
}

}  // namespace
