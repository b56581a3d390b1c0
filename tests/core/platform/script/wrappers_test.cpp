/*
 * Tests the C++ objects that hold Lua values, along with the style look-up, messages and string
 * conversions built around them. A script run leaves a value on the stack, a wrapper's constructor
 * takes it off and keeps it in the Lua registry, and the getters read it from there until the
 * wrapper is deleted. Lifetime is observed through a weak table: its entry survives a garbage
 * collection only while something else still holds the value. Deletion may also be handed to the
 * owning script, which carries it out at its next run or its end.
 */
#include <memory>
#include <string>

#include "core/platform/script/lua_values.h"
#include "core/platform/script/tlua_function.h"
#include "core/platform/script/tlua_message_wrapper.h"
#include "core/platform/script/tlua_table.h"
#include "core/platform/script/twindow_style.h"
#include "script_fixture.h"

namespace {

// A table wrapper that says when it is deleted.
class WatchedTable : public TLuaTable {
 public:
  // The base constructor takes the table from the top of the stack. The flag belongs to the caller
  // and must outlive this object, since the destructor writes to it.
  WatchedTable(lua_State* state, bool* deleted) : TLuaTable(state), mDeleted(deleted) {}
  ~WatchedTable() override { *mDeleted = true; }

 private:
  bool* mDeleted;
};

// A table that only the weak "watch[1]" and the stack hold; the stack's
// reference is the one a wrapper takes over.
constexpr char kWatchedTable[] =
    "watch = setmetatable( {}, { __mode = 'v' } ); local t = { 'kept' }; watch[1] = t; return t";

// Supplies a script whose state the wrappers use. Wrappers that are locals of a test body are
// destroyed before the fixture, and so before mScript and its state.
class WrapperTest : public ScriptTest {
 protected:
  // Makes a table that only a weak reference ("watch[1]") and whatever the
  // test wraps keep alive, and pushes it.
  void PushWatchedTable() {
    mScript.DoLuaString(kWatchedTable, -1, 1);
  }
  bool WatchedTableAlive() {
    // The collection must come first: a weak entry disappears only when the collector runs, so
    // reading it earlier could report a dead table as alive.
    mScript.DoLuaString("collectgarbage(); alive = watch[1] ~= nil");
    return Global(L(), "alive") == "true";
  }
  lua_State* L() const { return mScript.GetState(); }

  TScript mScript;
};

TEST_F(WrapperTest, TheRegistryKeepsTheValueUntilTheWrapperIsDeleted) {
  PushWatchedTable();
  auto table = std::make_unique<TLuaTable>(L());
  EXPECT_EQ(lua_gettop(L()), 0);
  EXPECT_TRUE(WatchedTableAlive());
  EXPECT_EQ(table->GetString(1, "missing"), "kept");

  // The registry key is the wrapper's own address as light userdata, which gives each live wrapper
  // a separate entry.
  lua_pushlightuserdata(L(), table.get());
  lua_rawget(L(), LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_istable(L(), -1));
  lua_pop(L(), 1);

  // Kept only as a registry key after the wrapper is gone; it is never dereferenced.
  const TLuaTable* address = table.get();
  table.reset();
  lua_pushlightuserdata(L(), const_cast<TLuaTable*>(address));
  lua_rawget(L(), LUA_REGISTRYINDEX);
  EXPECT_TRUE(lua_isnil(L(), -1));
  lua_pop(L(), 1);
  EXPECT_FALSE(WatchedTableAlive());
}

// A wrapper given to DeleteLater stays alive, and keeps its table alive, until its script runs
// again or is destroyed. Both endings are tried with the same setup.
TEST_F(WrapperTest, DeleteLaterWaitsForTheScriptsNextRunOrItsEnd) {
  for (const bool byRun : {true, false}) {
    SCOPED_TRACE(byRun ? "next run" : "destruction");
    auto script = std::make_unique<TScript>();
    lua_State* state = script->GetState();
    script->DoLuaString(kWatchedTable, -1, 1);
    bool deleted = false;
    TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(state, &deleted));
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(script->GetPendingDeleteCount(), 1u);
    // The collector is called through the plain Lua API because RunFunction would delete the
    // pending wrapper and spoil the check.
    lua_getglobal(state, "collectgarbage");
    lua_call(state, 0, 0);
    lua_getglobal(state, "watch");
    lua_rawgeti(state, -1, 1);
    EXPECT_TRUE(lua_istable(state, -1));  // still held by the pending wrapper
    // Also drops the strong reference that lua_rawgeti put on the stack; left there, it would keep
    // the table from being collected below.
    lua_settop(state, 0);

    if (!byRun) {
      // The state goes with the script, so this branch must leave the loop before the Lua checks
      // that follow.
      script.reset();
      EXPECT_TRUE(deleted);
      continue;
    }
    // RunFunction expects the function on the stack below its arguments, of which there are none
    // here. Any run would do; this one happens to collect garbage.
    lua_getglobal(state, "collectgarbage");
    EXPECT_EQ(script->RunFunction(0, 0), 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(script->GetPendingDeleteCount(), 0u);
    script->DoLuaString("collectgarbage(); gone = watch[1] == nil");
    EXPECT_EQ(Global(state, "gone"), "true");
  }
}

TEST_F(WrapperTest, ResumeDeletesPendingWrappersBeforeTheCoroutineRuns) {
  // The coroutine collects and then reads the weak entry, so the order becomes visible: had the
  // wrapper been deleted after the resume, seen would hold the table and not nil.
  mScript.DoLuaString("return function() while true do coroutine.yield(); collectgarbage(); seen = watch[1] end end");
  ASSERT_TRUE(mScript.IsYielded());
  mScript.DoLuaString(kWatchedTable, -1, 1);
  bool deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(L(), &deleted));
  EXPECT_EQ(mScript.Resume(0), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(Global(L(), "seen"), "nil");  // collected inside the coroutine
}

TEST_F(WrapperTest, DeleteLaterWithoutAScriptDeletesAtOnce) {
  // A state opened directly has no "_SCRIPT" global, so DeleteLater finds no script to hold the
  // wrapper. It deletes it at once and logs the fact.
  lua_State* bare = lua_open();
  lua_newtable(bare);
  bool deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(bare, &deleted));
  EXPECT_TRUE(deleted);
  EXPECT_EQ(lua_gettop(bare), 0);
  EXPECT_EQ(LogCount("TLuaObjectWrapper::DeleteLater: no script owns this Lua state"), 1);
  // A "_SCRIPT" that names no live script counts as none.
  int notAScript = 0;
  // The address is valid but belongs to an int, so the look-up has to recognise it as no live
  // script and not use it as one.
  lua_pushlightuserdata(bare, &notAScript);
  lua_setglobal(bare, "_SCRIPT");
  lua_newtable(bare);
  deleted = false;
  TLuaObjectWrapper::DeleteLater(std::make_unique<WatchedTable>(bare, &deleted));
  EXPECT_TRUE(deleted);
  // No script owns this state, so the test closes it, after both wrappers are gone.
  lua_close(bare);
}

// The default is returned only for a missing key. A value of the wrong type gives 0 or an empty
// string: 'text' reads as 0, not 99, while '20' converts to 20. Key 6 is nil in the list and so
// counts as missing, like 8 and 1.5.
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
    EXPECT_EQ(table.GetNumber(c.key, 99), c.number) << c.key;
    EXPECT_EQ(table.GetString(c.key, "dflt"), c.text) << c.key;
    EXPECT_EQ(table.GetTable(c.key) != nullptr, c.isTable) << c.key;
    EXPECT_EQ(lua_gettop(L()), 1) << c.key;
  }
  EXPECT_TRUE(table.PushField(3));
  EXPECT_STREQ(lua_tostring(L(), -1), "text");
  // A failed PushField pushes nothing, so the height stays at two: the marker and the "text" from
  // the call before.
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

  // Components missing from the table come from the fallback: { 1, 0.5 } keeps 0.3 and 0.4 from
  // it. Values past the fourth, like the 9 under key 7, are ignored.
  const TColorF fallback(0.1f, 0.2f, 0.3f, 0.4f);
  EXPECT_EQ(table.GetColor(4, fallback), TColorF(1, 0.5f, 0.3f, 0.4f));
  EXPECT_EQ(table.GetColor(7, fallback), TColorF(0.25f, 0.5f, 0.75f, 1));
  EXPECT_EQ(table.GetColor(1, fallback), fallback);  // not a table
  EXPECT_EQ(table.GetColor(9, fallback), fallback);  // missing
  EXPECT_EQ(lua_gettop(L()), 0);
}

// The order is the window's own table, then gCurrentDefaultStyle, then that style's parents. So
// "shared" stops at 'own', "b" comes from the default and "c" from its parent.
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
  // "a" exists but is not numeric, so the answer is 0 and not the default of -1. The flag below
  // behaves alike: its 0 reads as false even though the default is true.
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
  // The wrapper takes over a nil, which stands for a window without a style table.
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
  // Here d and its parent point at each other. "deep" is found one step up, while "absent" must
  // give up after going round instead of searching forever.
  TWindowStyle looping(&defaultStyle);
  EXPECT_EQ(looping.GetString("deep", "none"), "found");
  EXPECT_EQ(looping.GetString("absent", "none"), "none");

  TWindowStyle empty(nullptr);
  // The global size is still 12, but with no wrapper at all there is no state to read it from, so
  // the default comes back.
  EXPECT_EQ(empty.GetNumber("size", 7), 7);
  EXPECT_EQ(empty.GetTable("size"), nullptr);
  EXPECT_EQ(lua_gettop(L()), 0);
}

// A message takes its table from the stack and can itself be passed to Lua as userdata that boxes
// its pointer. The type checks work upwards only: a TLuaMessageWrapper is also a TMessage, but a
// plain TMessage is not a TLuaMessageWrapper.
TEST_F(WrapperTest, MessagesCarryTheirTableAndReachLuaBoxed) {
  mScript.DoLuaString("return { text = 'clicked' }", -1, 1);
  TLuaMessageWrapper message(L(), 7, "click", 99);
  EXPECT_EQ(message.GetCode(), 7u);
  EXPECT_EQ(message.GetName(), "click");
  EXPECT_EQ(message.GetData(), 99u);
  EXPECT_STREQ(message.GetClassName(), "TLuaMessageWrapper");
  EXPECT_TRUE(message.IsKindOf(TLuaMessageWrapper::TypeId()));
  EXPECT_TRUE(message.IsKindOf(TMessage::TypeId()));
  TMessage plain(1, "plain", 0);
  EXPECT_STREQ(plain.GetClassName(), "TMessage");
  EXPECT_FALSE(plain.IsKindOf(TLuaMessageWrapper::TypeId()));

  message.PushTable();
  lua_pushstring(L(), "text");
  lua_gettable(L(), -2);
  EXPECT_STREQ(lua_tostring(L(), -1), "clicked");
  lua_settop(L(), 0);

  // Without the toolkit's metatable the userdata keeps its default one.
  TLuaMessageWrapper::Push(L(), &message);
  EXPECT_EQ(LuaGetUserdata(L(), -1), &message);
  lua_setglobal(L(), "before");
  mScript.DoLuaString("lvMeta = { __index = function() return 'from the metatable' end }");
  // Key and value are pushed in that order for lua_rawset, which stores the metatable in the
  // registry under this name. Push looks it up there, so only the message boxed afterwards gets
  // it.
  lua_pushstring(L(), "lvMessageMetatable");
  lua_getglobal(L(), "lvMeta");
  lua_rawset(L(), LUA_REGISTRYINDEX);
  TLuaMessageWrapper::Push(L(), &message);
  lua_setglobal(L(), "boxed");
  mScript.DoLuaString("same = getmetatable( boxed ) == lvMeta; field = boxed.anything");
  EXPECT_EQ(Global(L(), "same"), "true");
  EXPECT_EQ(Global(L(), "field"), "from the metatable");

  lua_pushnil(L());
  // Values that are not userdata must give null, not a misread pointer.
  EXPECT_EQ(LuaGetUserdata(L(), -1), nullptr);
  lua_pushnumber(L(), 3);
  EXPECT_EQ(LuaGetUserdata(L(), -1), nullptr);
  lua_settop(L(), 0);
}

TEST_F(WrapperTest, QuotedStringsReadBackAsThemselves) {
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  // The inputs try to break out of a Lua literal with quotes, backslashes, long brackets, line
  // ends and zero bytes. The zero is followed by a digit because a Lua decimal escape takes up to
  // three digits and could swallow it.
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
    // The quoted text travels as a C string, so a zero byte inside it has to be escaped or the
    // chunk would end early.
    mScript.DoLuaString((TString("return ") + quoted).CStr(), -1, 1);
    // Must stop the test on failure: lua_tostring may return null for another type, which
    // std::string cannot be built from.
    ASSERT_EQ(lua_type(L(), -1), LUA_TSTRING) << quoted.CStr();
    EXPECT_EQ(std::string(lua_tostring(L(), -1), lua_strlen(L(), -1)), text) << quoted.CStr();
    lua_settop(L(), 0);
  }
}

TEST_F(WrapperTest, EngineStringConversions) {
  lua_pushnumber(L(), 2.5);
  EXPECT_EQ(LuaToEngineString(L(), -1), "2.5");
  lua_newtable(L());
  // A table has no string form in the Lua API, and the conversion turns that null into an empty
  // string.
  EXPECT_EQ(LuaToEngineString(L(), -1), "");
  LuaPushEngineString(L(), "pushed");
  EXPECT_STREQ(lua_tostring(L(), -1), "pushed");
  lua_settop(L(), 0);
}

}  // namespace
