#include "framework/core/binding/lua_table.h"

#include <set>
#include <string>

#include "../framework_fixture.h"

namespace {

class VLuaTableTest : public FrameworkTest {
 protected:
  std::shared_ptr<VLuaTable> Table(const std::string& expression) {
    EXPECT_EQ(Run(L(), "tmp = " + expression), "");
    lua_getglobal(L(), "tmp");
    return VLuaTable::FromStack(L());
  }
  lua_State* L() const { return mWorld.get(); }
  LuaWorld mWorld;
};

}  // namespace

TEST_F(VLuaTableTest, TypedReadsFollowParentsAndGiveDefaults) {
  auto t = Table(R"({n = 2.9, m = -2.9, s = "12", c = {1, 0.5}, k = 7, b = true,
                     r = {10, 20, 110, 70, 100, 50}, parent = {p = "up", parent = {pp = 3}}})");
  const int top = lua_gettop(L());
  EXPECT_EQ(t->GetInt("n", 0), 2);
  EXPECT_EQ(t->GetInt("m", 0), -2);
  EXPECT_EQ(t->GetInt("s", 0), 12);
  EXPECT_FLOAT_EQ(t->GetFloat("s", 0), 12);
  EXPECT_FLOAT_EQ(t->GetFloat("missing", 4.5f), 4.5f);
  EXPECT_TRUE(t->GetBool("b", false));
  EXPECT_TRUE(t->GetBool("k", true));  // not a boolean: the default
  EXPECT_STREQ(t->GetString("p", "").CStr(), "up");
  EXPECT_EQ(t->GetInt("pp", 0), 3);
  const TLuaColor c = t->GetColor("c", {9, 9, 9, 9});
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 0);
  EXPECT_FLOAT_EQ(t->GetColor("k", {9, 9, 9, 9}).r, 9);
  const TRect r = t->GetRect("r", {});
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(VLuaTableTest, ParentCyclesAndParentHandlesAreBounded) {
  auto t = Table("{}");
  ASSERT_EQ(Run(L(), "tmp.parent = tmp"), "");
  EXPECT_EQ(t->GetInt("missing", -1), -1);
  auto grand = Table("{g = 1}");
  auto parent = Table("{p = 2}");
  parent->SetParent(grand);
  t->SetParent(parent);
  EXPECT_EQ(t->GetInt("p", 0), 2);
  EXPECT_EQ(t->GetInt("g", 0), 0);  // one handle level by default
  t->SetInheritDepth(-1);
  EXPECT_EQ(t->GetInt("g", 0), 1);
  t->SetInheritDepth(0);
  EXPECT_EQ(t->GetInt("p", 0), 0);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(VLuaTableTest, WritesTablesIterationAndCopies) {
  auto t = Table("{10, 20}");
  t->SetString("s", "x");
  t->SetBool("b", true);
  t->SetRect("r", {10, 20, 110, 70}, true);
  t->SetColor("c", {1, 0, 0, 1}, true);
  auto sub = t->GetTable("a", true);
  ASSERT_TRUE(sub);
  sub->SetNumber("deep", 5);
  ASSERT_EQ(Run(L(), "out = tmp.a.deep .. tmp.s .. tmp.r.w .. tmp.r[6] .. tmp.c.r"), "");
  EXPECT_EQ(Global(L(), "out"), "5x100501");
  EXPECT_FALSE(t->GetTable("nothing", false));

  std::shared_ptr<VLuaWrapper> key, value;
  std::set<std::string> keys;
  int tables = 0;
  while (t->Next(&key, &value)) {
    lua_pushvalue(L(), LUA_GLOBALSINDEX);
    key->Push(L());
    keys.insert(lua_tostring(L(), -1));
    lua_settop(L(), 0);
    if (auto table = std::dynamic_pointer_cast<VLuaTable>(value)) {
      ++tables;
      EXPECT_EQ(table->GetParent(), t);
    }
  }
  EXPECT_EQ(keys, (std::set<std::string>{"1", "2", "s", "b", "r", "c", "a"}));
  EXPECT_EQ(tables, 3);

  auto target = Table("{s = 'old'}");
  EXPECT_TRUE(target->CopyFieldsFrom(t));
  EXPECT_STREQ(target->GetString("s", "").CStr(), "x");
  lua_pushnumber(L(), 3);
  auto number = VLuaWrapper::FromStack(L());
  EXPECT_FALSE(target->CopyFieldsFrom(number));
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(VLuaTableTest, DumpUsesTheBookkeeping) {
  auto t = Table("{1}");
  t->SetFunctionInfo("Node", false);
  EXPECT_STREQ(t->Dump("ignored", false, false).CStr(), "Node{1,};");
  EXPECT_STREQ(VLuaTable::FromStack(nullptr)->Dump("x", false, false).CStr(), "");
}

// Descriptions that inherit through a metatable's "__index" (a class table
// or a function) keep their fields, and a failing "__index" reads as missing.
TEST_F(VLuaTableTest, ReadsFollowMetatablesAndCountStopsAtTheFirstHole) {
  ASSERT_EQ(Run(L(), "Base = {speed = 4, parent = {pp = 'up'}, tint = {1, 0.5, 0, 1}}\n"
                     "Base.__index = Base"),
            "");
  auto t = Table("setmetatable({name = 'x'}, Base)");
  const int top = lua_gettop(L());
  EXPECT_EQ(t->GetInt("speed", 0), 4);
  EXPECT_STREQ(t->GetString("pp", "").CStr(), "up");  // "parent" itself inherited
  EXPECT_FLOAT_EQ(t->GetColor("tint", {}).g, 0.5f);
  EXPECT_TRUE(t->HasField("speed"));
  auto f = Table("setmetatable({}, {__index = function(_, k) return k .. '!' end})");
  EXPECT_STREQ(f->GetString("hi", "").CStr(), "hi!");
  auto bad = Table("setmetatable({}, {__index = function() error('boom') end})");
  EXPECT_EQ(bad->GetInt("any", 7), 7);
  EXPECT_EQ(lua_gettop(L()), top);

  struct Case {
    const char* table;
    int count;
  };
  const Case cases[] = {{"{}", 0}, {"{1, 2, 3}", 3}, {"{1, nil, 3}", 1}, {"{n = 5}", 0}, {"{[2] = 1}", 0}};
  for (const Case& c : cases) EXPECT_EQ(Table(c.table)->GetCount(), c.count) << c.table;
}
