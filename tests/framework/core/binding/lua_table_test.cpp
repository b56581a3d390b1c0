/*
 * Exercises the C++ handle on a Lua table: typed reads with defaults, writes, iteration, copies,
 * inheritance and logging. A read can inherit in three ways, which the tests keep apart: through a
 * "parent" field inside the table, through a parent handle set from C++, and through a metatable's
 * "__index". Tests usually make a handle from a Lua expression, act on it from C++ and check the
 * outcome with a Lua assertion. Many end by comparing the stack height, because the handle's calls
 * must leave the stack as they found it unless they are meant to push a value.
 */
#include "framework/core/binding/lua_table.h"

#include <functional>
#include <set>
#include <string>

#include "../framework_fixture.h"

namespace {

class VLuaTableTest : public FrameworkTest {
 protected:
  // Evaluates the expression into the global tmp and wraps it; FromStack takes the value off the
  // stack again. Each call overwrites tmp, so a chunk that uses tmp sees the latest table, while
  // earlier handles keep their own.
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
  // The height is taken after the table has been wrapped, so the final comparison covers the reads
  // alone.
  const int top = lua_gettop(L());
  // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2 rather than -3.
  EXPECT_EQ(t->GetInt("n", 0), 2);
  EXPECT_EQ(t->GetInt("m", 0), -2);
  EXPECT_EQ(t->GetInt("s", 0), 12);
  EXPECT_FLOAT_EQ(t->GetFloat("s", 0), 12);
  EXPECT_FLOAT_EQ(t->GetFloat("missing", 4.5f), 4.5f);
  EXPECT_TRUE(t->GetBool("b", false));
  EXPECT_TRUE(t->GetBool("k", true));  // not a boolean: the default
  EXPECT_STREQ(t->GetString("p", "").CStr(), "up");
  EXPECT_EQ(t->GetInt("pp", 0), 3);
  // Once a color table is found, its missing entries count as 0. The default's 9 is used only when
  // the value is no table at all, as with "k" below.
  const TLuaColor c = t->GetColor("c", {9, 9, 9, 9});
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.g, 0.5f);
  EXPECT_FLOAT_EQ(c.b, 0);
  EXPECT_FLOAT_EQ(c.a, 0);
  EXPECT_FLOAT_EQ(t->GetColor("k", {9, 9, 9, 9}).r, 9);
  // The six entries are left, top, right, bottom, width and height: 110 - 10 = 100 and 70 - 20 =
  // 50.
  const TRect r = t->GetRect("r", {});
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
  EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(VLuaTableTest, ParentCyclesAndParentHandlesAreBounded) {
  auto t = Table("{}");
  // The table is now its own Lua parent. A read of a missing field must still come to an end and
  // give the default.
  ASSERT_EQ(Run(L(), "tmp.parent = tmp"), "");
  EXPECT_EQ(t->GetInt("missing", -1), -1);
  auto grand = Table("{g = 1}");
  auto parent = Table("{p = 2}");
  parent->SetParent(grand);
  t->SetParent(parent);
  EXPECT_EQ(t->GetInt("p", 0), 2);
  EXPECT_EQ(t->GetInt("g", 0), 0);  // one handle level by default
  // -1 lifts the limit, so the grandparent's field is reached. 0 below stops at the table itself
  // and hides even the direct parent handle's field.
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
  // The last argument asks for named fields such as w beside the numbered entries.
  t->SetRect("r", {10, 20, 110, 70}, true);
  t->SetColor("c", {1, 0, 0, 1}, true);
  auto sub = t->GetTable("a", true);
  ASSERT_TRUE(sub);
  sub->SetNumber("deep", 5);
  // The pieces are 5, x, the width 100, the height 50 from r[6] and the red part 1, which join to
  // "5x100501".
  ASSERT_EQ(Run(L(), "out = tmp.a.deep .. tmp.s .. tmp.r.w .. tmp.r[6] .. tmp.c.r"), "");
  EXPECT_EQ(Global(L(), "out"), "5x100501");
  EXPECT_FALSE(t->GetTable("nothing", false));

  std::shared_ptr<VLuaWrapper> key, value;
  std::set<std::string> keys;
  int tables = 0;
  // Next keeps its place in the key and value handles instead of on the stack, so the loop may
  // clear the stack on each round.
  while (t->Next(&key, &value)) {
    lua_pushvalue(L(), LUA_GLOBALSINDEX);
    key->Push(L());
    // lua_tostring changes a number on the stack into a string in place. Here that touches only
    // the pushed copy, and the key handle that Next continues from stays a number.
    keys.insert(lua_tostring(L(), -1));
    lua_settop(L(), 0);
    if (auto table = std::dynamic_pointer_cast<VLuaTable>(value)) {
      ++tables;
      // A table met during iteration comes with the iterated table as its parent handle.
      EXPECT_EQ(table->GetParent(), t);
    }
  }
  EXPECT_EQ(keys, (std::set<std::string>{"1", "2", "s", "b", "r", "c", "a"}));
  // These are the three nested tables r, c and a.
  EXPECT_EQ(tables, 3);

  auto target = Table("{s = 'old'}");
  EXPECT_TRUE(target->CopyFieldsFrom(t));
  EXPECT_STREQ(target->GetString("s", "").CStr(), "x");
  // A number is a valid wrapper but has no fields, so the copy is refused with false.
  lua_pushnumber(L(), 3);
  auto number = VLuaWrapper::FromStack(L());
  EXPECT_FALSE(target->CopyFieldsFrom(number));
  EXPECT_EQ(lua_gettop(L()), 0);
}

// The name recorded by SetFunctionInfo wins over the one passed to Dump. FromStack answers a
// handle even for a null state, so Dump can be called on it and gives an empty text.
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
  // This function answers for whatever key it is asked, so the value shows that the key itself was
  // passed on.
  auto f = Table("setmetatable({}, {__index = function(_, k) return k .. '!' end})");
  EXPECT_STREQ(f->GetString("hi", "").CStr(), "hi!");
  auto bad = Table("setmetatable({}, {__index = function() error('boom') end})");
  EXPECT_EQ(bad->GetInt("any", 7), 7);
  EXPECT_EQ(lua_gettop(L()), top);

  struct Case {
    const char* table;
    int count;
  };
  // Counting goes up from 1 and stops at the first nil: {1, nil, 3} counts 1, and {[2] = 1} counts
  // 0 because entry 1 is missing.
  const Case cases[] = {{"{}", 0}, {"{1, 2, 3}", 3}, {"{1, nil, 3}", 1}, {"{n = 5}", 0}, {"{[2] = 1}", 0}};
  for (const Case& c : cases) EXPECT_EQ(Table(c.table)->GetCount(), c.count) << c.table;
}

TEST_F(VLuaTableTest, KeyedReadsGiveTheValueOfTheirTypeOrTheDefault) {
  auto t = Table(R"({n = 2.9, neg = -2.9, s = "12", word = "x", b = true, f = false,
                     fn = function() end, c = {1, 0.5}, short = {7}, v3 = {1, 2, 3},
                     big = 1e30})");
  const int top = lua_gettop(L());
  const struct {
    const char* key;
    int asInt;
    float asFloat;
    const char* asString;  // null: the default
  } cases[] = {
      {"n", 2, 2.9f, "2.9"},      {"neg", -2, -2.9f, "-2.9"}, {"s", 12, 12, "12"},
      {"word", -1, -1, "x"},      {"b", -1, -1, nullptr},     {"c", -1, -1, nullptr},
      {"fn", -1, -1, nullptr},    {"missing", -1, -1, nullptr},
      {"big", -1, 1e30f, "1e+30"},  // beyond 32 bits: no integer
  };
  // Strings that read as numbers convert, and numbers convert to strings. Other kinds give the
  // default, which is -1 here so that it can't be mistaken for a converted 0.
  for (const auto& c : cases) {
    EXPECT_EQ(t->GetInt(c.key, -1), c.asInt) << c.key;
    EXPECT_FLOAT_EQ(t->GetFloat(c.key, -1), c.asFloat) << c.key;
    EXPECT_STREQ(t->GetString(c.key, "default").CStr(), c.asString ? c.asString : "default") << c.key;
  }
  const struct {
    const char* key;
    bool defaultValue, expected;
  } bools[] = {{"b", false, true}, {"f", true, false}, {"n", true, true}, {"word", false, false},
               {"missing", true, true}};
  // Row "f" has the default true, so it shows that a stored false is not taken for a missing
  // field.
  for (const auto& c : bools) EXPECT_EQ(t->GetBool(c.key, c.defaultValue), c.expected) << c.key;

  const struct {
    const char* key;
    TVec3 expected;
  } vectors[] = {{"v3", {1, 2, 3}}, {"short", {7, 0, 0}}, {"n", {9, 8, 7}}, {"missing", {9, 8, 7}}};
  // {7} becomes 7, 0, 0: missing entries of a found table are 0, not the default's 8 and 7. A
  // number or a missing field gives the whole default.
  for (const auto& c : vectors) {
    const TVec3 v = t->GetVector3(c.key, {9, 8, 7});
    EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.key;
    EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.key;
    EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.key;
  }
  EXPECT_FLOAT_EQ(t->GetVector2("c", {}).y, 0.5f);
  EXPECT_FLOAT_EQ(t->GetVector2("word", {4, 4}).x, 4);
  EXPECT_TRUE(t->GetFunction("fn"));
  EXPECT_FALSE(t->GetFunction("c"));
  EXPECT_TRUE(t->GetTable("c", false));
  EXPECT_FALSE(t->GetTable("fn", false));
  EXPECT_FALSE(t->GetTable("fn", true));  // found, but no table: nothing made
  EXPECT_EQ(Run(L(), "assert(type(tmp.fn) == 'function')"), "");
  EXPECT_EQ(lua_gettop(L()), top);
}

// Index reads take the array entries alone: never the "parent" fields, never
// a parent handle.
TEST_F(VLuaTableTest, IndexReadsNeverInherit) {
  // Both kinds of parent hold six entries, one more than the table itself. Reading index 6 would
  // therefore turn up "p6" or "h6" if anything were inherited.
  auto t = Table(R"({"a", true, {1, 0.5, 0, 1}, {}, 5,
                     parent = {"p1", "p2", "p3", "p4", "p5", "p6"}})");
  t->SetParent(Table(R"({"h1", "h2", "h3", "h4", "h5", "h6"})"));
  const int top = lua_gettop(L());
  EXPECT_STREQ(t->GetStringAt(1, "d").CStr(), "a");
  EXPECT_STREQ(t->GetStringAt(5, "d").CStr(), "5");
  EXPECT_STREQ(t->GetStringAt(2, "d").CStr(), "d");
  EXPECT_STREQ(t->GetStringAt(6, "d").CStr(), "d");
  EXPECT_TRUE(t->GetBoolAt(2, false));
  // Entry 1 is the string "a", so the default true comes back, not a conversion.
  EXPECT_TRUE(t->GetBoolAt(1, true));
  EXPECT_FALSE(t->GetBoolAt(6, false));
  EXPECT_FLOAT_EQ(t->GetColorAt(3, {}).g, 0.5f);
  EXPECT_FLOAT_EQ(t->GetColorAt(1, {9, 9, 9, 9}).r, 9);
  EXPECT_FLOAT_EQ(t->GetColorAt(6, {9, 9, 9, 9}).a, 9);
  EXPECT_TRUE(t->GetTableAt(4, false));
  // Asking for creation does not replace a value of another kind.
  EXPECT_FALSE(t->GetTableAt(1, true));
  EXPECT_FALSE(t->GetTableAt(7, false));
  EXPECT_EQ(t->PushElement(6), nullptr);
  EXPECT_EQ(t->PushElement(0.5), nullptr);
  // Entry 7 is made although entry 6 stays empty. The second read, without creation, finds the
  // same table with its new field.
  auto made = t->GetTableAt(7, true);
  ASSERT_TRUE(made);
  made->SetNumber("x", 1);
  EXPECT_EQ(t->GetTableAt(7, false)->GetInt("x", 0), 1);
  EXPECT_EQ(lua_gettop(L()), top);

  // Index reads leave out both kinds of parent but still go through "__index", as a plain Lua read
  // does.
  auto proxy = Table(R"(setmetatable({}, {__index = {"m"}}))");
  EXPECT_STREQ(proxy->GetStringAt(1, "").CStr(), "m");
}

// The depth of a keyed read counts the parent handles it may climb; the
// "parent" fields of each table are always followed.
TEST_F(VLuaTableTest, DepthCountsParentHandles) {
  auto t = Table(R"({own = "own", parent = {l = "lua parent"}})");
  auto parent = Table(R"({p = "parent", parent = {pl = "parent's lua parent"}})");
  auto grand = Table(R"({g = "grand"})");
  t->SetParent(parent);
  parent->SetParent(grand);
  const int top = lua_gettop(L());
  const struct {
    const char* key;
    int depth;
    const char* expected;  // null: not found
  } cases[] = {
      {"own", 0, "own"},           {"l", 0, "lua parent"},
      {"p", 0, nullptr},           {"p", 1, "parent"},
      {"pl", 1, "parent's lua parent"}, {"g", 1, nullptr},
      {"g", 2, "grand"},           {"g", -1, "grand"},
      {"p", VLuaTable::kOwnDepth, "parent"}, {"g", VLuaTable::kOwnDepth, nullptr},
  };
  // Depth 1 reaches the parent handle and also that table's own "parent" field, so "pl" is found
  // while "g" needs 2. kOwnDepth stands for the handle's own setting, one level at this point.
  for (const auto& c : cases) {
    EXPECT_STREQ(t->GetString(c.key, "none", c.depth).CStr(), c.expected ? c.expected : "none")
        << c.key << " at " << c.depth;
    EXPECT_EQ(t->HasField(c.key, c.depth), c.expected != nullptr) << c.key << " at " << c.depth;
    lua_State* found = t->PushField(c.key, c.depth);
    EXPECT_EQ(found, c.expected ? L() : nullptr) << c.key << " at " << c.depth;
    // PushField leaves a value only when it answers a state. Popping after a null answer would
    // take something that belongs to the caller.
    if (found) lua_pop(found, 1);
  }
  // The handle's own depth now takes effect, since this read passes no depth.
  t->SetInheritDepth(2);
  EXPECT_STREQ(t->GetString("g", "none").CStr(), "grand");
  EXPECT_EQ(lua_gettop(L()), top);

  // A chain of parent handles that loops ends.
  grand->SetParent(t);
  t->SetInheritDepth(-1);
  EXPECT_EQ(t->GetInt("nowhere", 5), 5);
  grand->SetParent(nullptr);
  EXPECT_EQ(lua_gettop(L()), top);
}

// A value found in a parent handle of another world is left on that world's
// state, which PushField answers.
TEST_F(VLuaTableTest, AFieldOfAParentInAnotherWorldComesOnItsState) {
  // Declared before the handles on it, so it is destroyed after them.
  LuaWorld other;
  ASSERT_EQ(Run(other.get(), "style = {x = 5, c = {1, 0, 0, 1}}"), "");
  lua_getglobal(other.get(), "style");
  auto style = VLuaTable::FromStack(other.get());
  auto t = Table("{}");
  t->SetParent(style);
  lua_State* found = t->PushField("x");
  ASSERT_EQ(found, other.get());
  EXPECT_EQ(lua_tonumber(found, -1), 5);
  // The pop must happen on the state that PushField answered; this world's own stack received
  // nothing.
  lua_pop(found, 1);
  // The typed reads cross worlds as well and tidy both stacks themselves, as the two heights below
  // show.
  EXPECT_EQ(t->GetInt("x", 0), 5);
  EXPECT_FLOAT_EQ(t->GetColor("c", {}).a, 1);
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_EQ(lua_gettop(other.get()), 0);
}

// Every write stores as Lua code does, so a table that keeps its fields
// elsewhere through "__newindex" gets them there; a failing "__newindex"
// drops the write without raising.
TEST_F(VLuaTableTest, WritesGoThroughNewindex) {
  // Lua calls "__newindex" only for keys the table doesn't have. The function stores everything
  // elsewhere, so proxy stays empty and each later write is redirected too.
  ASSERT_EQ(Run(L(), "store = {}\n"
                     "proxy = setmetatable({}, {__newindex = function(_, k, v) store[k] = v end})\n"
                     "other = {1}"),
            "");
  lua_getglobal(L(), "proxy");
  auto t = VLuaTable::FromStack(L());
  lua_getglobal(L(), "other");
  auto other = VLuaTable::FromStack(L());
  lua_pushstring(L(), "wrapped");
  auto text = VLuaWrapper::FromStack(L());
  const struct {
    const char* check;  // over store[...] after the write
    std::function<void()> write;
  } cases[] = {
      {"store.n == 1", [&] { t->SetNumber("n", 1); }},
      {"store[1] == 2", [&] { t->SetNumberAt(1, 2); }},
      {"store.s == 'x'", [&] { t->SetString("s", "x"); }},
      {"store[2] == 'y'", [&] { t->SetStringAt(2, "y"); }},
      {"store[3] == 'z'", [&] { t->SetStringAt(3, TString("z")); }},
      {"store.b == true", [&] { t->SetBool("b", true); }},
      {"store.c[2] == 1 and store.c.g == nil", [&] { t->SetColor("c", {0, 1, 0, 1}, false); }},
      {"store.v[1] == 1.5 and store.v.y == 2", [&] { t->SetVector2("v", {1.5f, 2}, true); }},
      {"store.r[3] == 110 and store.r.w == 100", [&] { t->SetRect("r", {10, 20, 110, 70}, true); }},
      {"store[4][2] == 4 and store[4].x == 3", [&] { t->SetPointAt(4, {3, 4}, true); }},
      {"store.t == other", [&] { t->SetTable("t", other); }},
      {"store[5] == other", [&] { t->SetTableAt(5, other); }},
      {"store.w == 'wrapped'", [&] { t->SetWrapper("w", text); }},
      {"store[6] == 'wrapped'", [&] { t->SetWrapperAt(6, text); }},
  };
  // The write runs first, then its check runs as Lua code over store. With named fields asked for,
  // a rectangle has both r[3] == 110 and r.w == 100; without them the color has entries but no g.
  for (const auto& c : cases) {
    c.write();
    EXPECT_EQ(Run(L(), std::string("assert(") + c.check + ")"), "") << c.check;
    EXPECT_EQ(lua_gettop(L()), 0) << c.check;
  }
  // next ignores metamethods, so this proves that no write landed in proxy itself.
  EXPECT_EQ(Run(L(), "assert(next(proxy) == nil)"), "");
  // Nothing for empty or invalid handles.
  t->SetTable("none", nullptr);
  t->SetWrapper("none", VLuaTable::FromStack(nullptr));
  EXPECT_EQ(Run(L(), "assert(store.none == nil)"), "");

  auto failing = Table("setmetatable({}, {__newindex = function() error('refused') end})");
  failing->SetNumber("n", 1);
  failing->SetTable("t", other);
  // The new table could not be stored, so none is answered. A handle on a table that its owner
  // doesn't hold would lose later writes.
  EXPECT_FALSE(failing->GetTable("made", true));
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_NE(LogText().find("Lua table write failed"), std::string::npos);
  // tmp is still the table made for failing, since no later call to Table has replaced it.
  EXPECT_EQ(Run(L(), "assert(next(tmp) == nil)"), "");
}

// A metamethod that fails whenever the engine reads or writes through it (a
// description read at every declaration, a hook's dotted name read at every
// event) is written to the log once for each different fault, at its place
// and with the key, and the read answers nil as before.
TEST_F(VLuaTableTest, AMetamethodThatFailsAtEveryAccessIsLoggedOnceForEachFault) {
  auto bad = Table("setmetatable({}, {__index = function(_, k) error('refused ' .. k) end,\n"
                   "                  __newindex = function() error({}) end})");
  // Fifty rounds repeat three different faults: a failed read for each of two keys and one failed
  // write. The changing value of the write doesn't make it a new fault.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(bad->GetInt("speed", 7), 7);
    EXPECT_EQ(bad->GetInt("alpha", 3), 3);
    bad->SetNumber("count", i);
  }
  EXPECT_EQ(lua_gettop(L()), 0);
  const std::string log = LogText();
  const auto count = [&log](const std::string& what) {
    size_t found = 0;
    // The search goes on from one past each hit, so repeated lines are counted one by one.
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++found;
    return found;
  };
  const std::string place = "[string \"tmp = setmetatable({}, {__index = function(...\"]:";
  EXPECT_EQ(count(place + "1: Lua table read failed for the key \"speed\": refused speed\r\n"), 1u)
      << log;
  EXPECT_EQ(count(place + "1: Lua table read failed for the key \"alpha\": refused alpha\r\n"), 1u)
      << log;
  // An error without a place is placed where the metamethod is defined.
  EXPECT_EQ(count(place + "2: Lua table write failed for the key \"count\": (error object is not "
                          "a string)\r\n"),
            1u)
      << log;
  // What the reads ask besides (the handle's "parent" among them) is one
  // line each at most.
  EXPECT_LE(count("Lua table read failed"), 4u) << log;
  EXPECT_EQ(count("Lua table write failed"), 1u) << log;
}

TEST_F(VLuaTableTest, CopiesAndGlobalsWithinAndAcrossWorlds) {
  LuaWorld other;
  auto t = Table("{a = 1, sub = {2}}");
  auto parent = Table("{p = 3}");
  t->SetParent(parent);

  // With a null state no copy is made: the result is a second handle on the same table, which is
  // why the field b written through it shows up in t.
  auto same = t->CopyTo(nullptr);
  ASSERT_TRUE(same->IsValid());
  EXPECT_EQ(same->GetParent(), parent);
  same->SetNumber("b", 4);
  EXPECT_EQ(t->GetInt("b", 0), 4);
  EXPECT_EQ(same->GetInt("p", 0), 3);

  // Going to another world copies the contents, nested tables included, so writing a = 9 there
  // leaves 1 here. The parent handle is carried over and still points into the first world.
  auto copy = t->CopyTo(other.get());
  ASSERT_TRUE(copy->IsValid());
  EXPECT_EQ(copy->GetState(), other.get());
  EXPECT_EQ(copy->GetParent(), parent);
  copy->SetNumber("a", 9);
  EXPECT_EQ(t->GetInt("a", 0), 1);
  EXPECT_EQ(copy->GetTable("sub", false)->GetCount(), 1);
  EXPECT_FALSE(VLuaTable::FromStack(nullptr)->CopyTo(L())->IsValid());

  // A null state means the table's own world. Finding b == 4 there confirms that the table itself
  // was published, while the other world gets a copy.
  t->SetAsGlobal(nullptr, "here");
  EXPECT_EQ(Run(L(), "assert(here.a == 1 and here.b == 4)"), "");  // the table itself
  t->SetAsGlobal(other.get(), "there");
  EXPECT_EQ(Run(other.get(), "assert(there.a == 1 and there.sub[1] == 2)"), "");
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_EQ(lua_gettop(other.get()), 0);
}

TEST_F(VLuaTableTest, RunDeclarationsClimbsTheParentHandlesWhenAsked) {
  // mark makes a function that counts its runs under the given name, so a declaration that runs
  // twice or not at all can be told apart.
  ASSERT_EQ(Run(L(), "calls = {}\n"
                     "function mark(name) return function() calls[name] = (calls[name] or 0) + 1 end end"),
            "");
  auto t = Table(R"({mark("own"), parent = {mark("lua parent")}, named = mark("named")})");
  auto parent = Table(R"({mark("handle")})");
  auto grand = Table(R"({mark("grand")})");
  t->SetParent(parent);
  parent->SetParent(grand);
  t->SetInheritDepth(0);  // not a limit here
  // This runs the functions in the array part of the table and of its "parent" field. The one
  // stored under the key "named" is not called.
  t->RunDeclarations(false);
  EXPECT_EQ(Run(L(), "assert(calls.own == 1 and calls['lua parent'] == 1 and calls.named == nil "
                     "and calls.handle == nil)"),
            "");
  // The own declaration runs a second time, and both parent handles are reached even though the
  // inherit depth is 0.
  t->RunDeclarations(true);
  EXPECT_EQ(Run(L(), "assert(calls.own == 2 and calls.handle == 1 and calls.grand == 1)"), "");
  EXPECT_EQ(lua_gettop(L()), 0);
}

// The bookkeeping belongs to the table itself: an instance that inherits from
// a class through "__index" gets marks of its own.
TEST_F(VLuaTableTest, TheBookkeepingIsTheTablesOwn) {
  ASSERT_EQ(Run(L(), "Class = {}\nClass.__index = Class"), "");
  auto cls = Table("Class");
  // The class is marked first on purpose: the instance then sees the class's bookkeeping table
  // through "__index", and writing into that one would rename the class. rawget below looks past
  // the inheritance.
  cls->SetMetricString("__vlua_name", "Class");
  auto instance = Table("setmetatable({}, Class)");
  instance->SetMetricString("__vlua_name", "instance");
  EXPECT_EQ(Run(L(), "assert(rawget(tmp, '__vlua_metrics').__vlua_name == 'instance' and "
                     "Class.__vlua_metrics.__vlua_name == 'Class')"),
            "");
  ASSERT_TRUE(instance->PushMetricsTable());
  EXPECT_TRUE(lua_istable(L(), -1));
  lua_pop(L(), 1);
  EXPECT_FALSE(VLuaTable::FromStack(nullptr)->PushMetricsTable());
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(VLuaTableTest, StackFunctionsTakeOnlyTheirKind) {
  auto parent = Table("{}");
  lua_pushnumber(L(), 3);
  // The number is taken off the stack although it is no table. The invalid handle still keeps its
  // parent, and its reads answer the default.
  auto notTable = VLuaTable::FromStack(L(), parent);
  EXPECT_FALSE(notTable->IsValid());
  EXPECT_EQ(notTable->GetParent(), parent);
  EXPECT_EQ(notTable->GetInt("x", 7), 7);
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_TRUE(VLuaTable::NewTable(L(), parent)->IsValid());
  EXPECT_FALSE(VLuaTable::NewTable(nullptr, parent)->IsValid());

  ASSERT_EQ(Run(L(), "f = function() end"), "");
  const struct {
    const char* global;
    bool isTable, isFunction;
  } cases[] = {{"parent", true, false}, {"f", false, true}, {"nothing", false, false}, {"math", true, false}};
  ASSERT_EQ(Run(L(), "parent = {}"), "");
  for (const auto& c : cases) {
    // The global is fetched twice because each pop function removes the value, whether or not it
    // is of the wanted kind.
    lua_getglobal(L(), c.global);
    EXPECT_EQ(LuaPopTable(L()) != nullptr, c.isTable) << c.global;
    lua_getglobal(L(), c.global);
    EXPECT_EQ(LuaPopFunction(L()) != nullptr, c.isFunction) << c.global;
    EXPECT_EQ(lua_gettop(L()), 0) << c.global;
  }
  EXPECT_FALSE(LuaPopTable(nullptr));
  EXPECT_FALSE(LuaPopFunction(nullptr));

  ASSERT_EQ(Run(L(), "seen = {}\n"
                     "dst = setmetatable({keep = 1}, {__newindex = function(t, k, v) seen[k] = v end})\n"
                     "src = {keep = 2, new = 3}"),
            "");
  lua_getglobal(L(), "dst");
  lua_getglobal(L(), "src");
  // The source lies on top and the destination below it; both are removed. keep already exists in
  // dst, so it is overwritten directly from 1 to 2, while new is absent and goes to "__newindex",
  // ending up in seen.
  LuaCopyFields(L());
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_EQ(Run(L(), "assert(dst.keep == 2 and rawget(dst, 'new') == nil and seen.new == 3)"), "");
}
