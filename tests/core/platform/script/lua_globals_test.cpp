#include "core/platform/script/lua_globals.h"

#include <string>
#include <string_view>
#include <vector>

#include "lua/lauxlib.h"
#include "lua/lualib.h"
#include "script_fixture.h"

namespace {

class LuaGlobalsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    testing::internal::CaptureStderr();
    L = lua_open();
    luaopen_base(L);
    luaopen_string(L);
    luaopen_table(L);
    lua_settop(L, 0);
  }
  void TearDown() override {
    lua_close(L);
    testing::internal::GetCapturedStderr();
    ScriptTest::TearDown();
  }

  // The faults said (on standard error) since the last call, a line each.
  std::vector<std::string> Said() {
    const std::string text = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }

  // Runs a script's own text (its globals as it sees them); "" or the error.
  std::string Run(const std::string& text) {
    std::string error;
    if (luaL_loadbuffer(L, text.data(), text.size(), "game.lua") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0) {
      error = lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    return error;
  }

  // The value on top as tostring shows it, popped.
  std::string PopShown() {
    lua_getglobal(L, "tostring");
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    std::string shown = lua_tostring(L, -1);
    lua_pop(L, 1);
    return shown;
  }

  // The global `name` read raw, as tostring shows it.
  std::string Raw(const char* name) {
    LuaGetGlobal(L, name);
    return PopShown();
  }

  lua_State* L = nullptr;
};

// The usual strict guard: a name nobody declared can be neither set nor
// read; `declare` declares names.
constexpr const char* kStrictGuard = R"(
  local declared = {}
  function declare(name) declared[name] = true end
  setmetatable(_G, {
    __newindex = function(t, k, v)
      if not declared[k] then error("no new globals: " .. tostring(k), 2) end
      rawset(t, k, v)
    end,
    __index = function(t, k)
      if not declared[k] then error("no such global: " .. tostring(k), 2) end
    end,
  })
)";

// A name the game gives through its globals' metatable is found; one set
// raw is read raw, the metatable never asked; a guard that refuses the name
// reads as nil, its error said once, at the guard's own place when its
// message names none; so does a metatable that yields, recurses without end
// or raises a value that is no text; a silent look-up says nothing.
TEST_F(LuaGlobalsTest, ALookUpReadsRawThenThroughTheMetatableAndAFaultReadsAsNil) {
  ASSERT_EQ(Run(R"(
    hooks = { _RunScript = function() end, answer = 42, asked = 0 }
    raw = "here"
    setmetatable(_G, { __index = function(t, k)
      hooks.asked = hooks.asked + 1
      local hook = hooks[k]
      if hook == nil then error("no such global: " .. tostring(k)) end
      return hook
    end })
  )"),
            "");
  EXPECT_FALSE(LuaLookUpGlobal(L, "raw"));
  EXPECT_EQ(PopShown(), "here");
  EXPECT_TRUE(LuaLookUpGlobal(L, "_RunScript"));
  EXPECT_TRUE(lua_isfunction(L, -1));
  lua_pop(L, 1);
  EXPECT_TRUE(LuaLookUpGlobal(L, "answer"));
  EXPECT_EQ(PopShown(), "42");
  ASSERT_EQ(Run("assert(rawget(hooks, 'asked') == 2)"), "");

  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(LuaLookUpGlobal(L, "_ProcessCmdQueue"));
    EXPECT_EQ(PopShown(), "nil");
  }
  EXPECT_FALSE(LuaLookUpGlobal(L, "_InjectCommand", LuaLookUpFault::kSilent));
  EXPECT_EQ(PopShown(), "nil");
  const std::vector<std::string> said = Said();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(
      said[0],
      "game.lua:7: reading the global '_ProcessCmdQueue' through the metatable of the globals "
      "raised an error; the engine takes it as unset: no such global: _ProcessCmdQueue");
  EXPECT_EQ(lua_gettop(L), 0);

  const struct {
    const char* index;
    const char* said;  // the end of what is said
  } faults[] = {
      {"function(t, k) error('refused ' .. k, 2) end",
       "game.lua:1: reading the global 'x' through the metatable "
       "of the globals raised an error; the engine takes it as "
       "unset: refused x"},
      {"function(t, k) return coroutine.yield() end",
       "attempt to yield across metamethod/C-call boundary"},
      {"function(t, k) return t[k] end", "stack overflow"},
      {"function(t, k) error({}) end", "(error object is not a string)"},
  };
  for (const auto& fault : faults) {
    ASSERT_EQ(Run(std::string("setmetatable(_G, { __index = ") + fault.index + " })"), "");
    EXPECT_FALSE(LuaLookUpGlobal(L, "x"));
    EXPECT_EQ(PopShown(), "nil") << fault.index;
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 1u) << fault.index;
    EXPECT_EQ(
        said[0].substr(said[0].size() - std::min(said[0].size(), std::string(fault.said).size())),
        fault.said)
        << said[0];
    EXPECT_EQ(lua_gettop(L), 0);
  }
}

// A look-up from a coroutine that waits in a yield reads its world's
// globals, and the coroutine resumes as it was.
TEST_F(LuaGlobalsTest, ALookUpFromASuspendedCoroutineLeavesItToResume) {
  ASSERT_EQ(Run(R"(
    setmetatable(_G, { __index = function(t, k) if k == "given" then return "through" end end })
    waiter = coroutine.create(function(a) local b = coroutine.yield(a + 1) return a + b end)
  )"),
            "");
  LuaGetGlobal(L, "waiter");
  lua_State* C = lua_tothread(L, -1);
  lua_pushnumber(C, 1);
  ASSERT_EQ(lua_resume(C, 1), 0);
  ASSERT_EQ(lua_tonumber(C, -1), 2);
  lua_pop(C, 1);
  EXPECT_TRUE(LuaLookUpGlobal(C, "given"));
  EXPECT_STREQ(lua_tostring(C, -1), "through");
  lua_pop(C, 1);
  lua_pushnumber(C, 10);
  ASSERT_EQ(lua_resume(C, 1), 0);
  EXPECT_EQ(lua_tonumber(C, -1), 11);
}

// A value the game keeps through its metatable is set there; a metatable
// that refuses it leaves the value as it was and is said.
TEST_F(LuaGlobalsTest, AnAssignmentGoesThroughTheMetatable) {
  ASSERT_EQ(Run(R"(
    kept = { __gModalReturn = "play" }
    setmetatable(_G, {
      __index = function(t, k) return kept[k] end,
      __newindex = function(t, k, v)
        if k == "refused" then error("not this one") end
        kept[k] = v
      end,
    })
  )"),
            "");
  EXPECT_TRUE(LuaLookUpGlobal(L, "__gModalReturn"));
  EXPECT_EQ(PopShown(), "play");
  lua_pushnil(L);
  LuaAssignGlobal(L, "__gModalReturn");
  ASSERT_EQ(Run("assert(rawget(_G, 'kept').__gModalReturn == nil and rawget(_G, '__gModalReturn') "
                "== nil)"),
            "");
  lua_pushstring(L, "value");
  LuaAssignGlobal(L, "refused");
  const std::vector<std::string> said = Said();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(
      said[0].find(
          "setting the global 'refused' through the metatable of the globals raised an error; it "
          "keeps its value: not this one"),
      std::string::npos)
      << said[0];
  EXPECT_EQ(lua_gettop(L), 0);
}

// Globals that pass names on to another table (a proxy set as the
// thread's globals, its metatable's "__index" and "__newindex" the table
// the game's code made before): the engine's reads and writes follow, so
// that the game's earlier functions, which see that table, find what the
// engine sets; a guard of functions on that table is passed by as ever.
TEST_F(LuaGlobalsTest, ReadsAndWritesFollowTheTablesAProxyPassesNamesOnTo) {
  ASSERT_EQ(Run(std::string(kStrictGuard) + R"(
    declare("real") real = _G
    declare("earlier") function earlier() return package end
    setfenv(0, setmetatable({}, { __index = real, __newindex = real }))
  )"),
            "");
  lua_newtable(L);
  LuaSetGlobal(L, "package");
  EXPECT_EQ(Run("assert(type(earlier()) == 'table')"), "");
  LuaGetGlobal(L, "earlier");
  EXPECT_TRUE(lua_isfunction(L, -1));
  lua_pop(L, 1);
  ASSERT_EQ(LuaRunEngineChunk(L, "function Helper() return 1 end  kept = 2", "engine"), 0);
  EXPECT_EQ(Run("assert(rawget(real, 'Helper') ~= nil and rawget(real, 'kept') == 2)"), "");
  lua_pushnil(L);
  LuaSetGlobal(L, "kept");
  EXPECT_EQ(Run("assert(rawget(real, 'kept') == nil)"), "");
  // A chain that loops on itself ends.
  ASSERT_EQ(Run("local loop = {} setmetatable(loop, { __index = loop, __newindex = loop }) "
                "setfenv(0, loop)"),
            "");
  LuaGetGlobal(L, "nothing");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pushnumber(L, 3);
  LuaSetGlobal(L, "three");
  LuaGetGlobal(L, "three");
  EXPECT_EQ(lua_tonumber(L, -1), 3);
  lua_settop(L, 0);
}

// The engine's own Lua, run after the game's guard: what it defines is set
// raw, past the guard; the functions it defines keep their values in the
// globals and look at unset names of their own without meeting the guard;
// the game reads what they set as its own globals; a name the game gives
// stays the game's to read through `_G`. All the engine's chunks of a world
// share one environment, which stays empty.
TEST_F(LuaGlobalsTest, TheEnginesOwnLuaDefinesAndKeepsItsGlobalsPastAGuard) {
  ASSERT_EQ(Run(kStrictGuard), "");
  ASSERT_EQ(Run("declare('given')  given = 'the game'"), "");
  EXPECT_EQ(LuaRunEngineChunk(L, R"(
    kCount = 0
    function Count()
      if not gCounted then gCounted = {} end
      kCount = kCount + 1
      gLast = _G.given
      return kCount
    end
  )",
                              "engine"),
            0);
  EXPECT_EQ(Raw("kCount"), "0");
  EXPECT_EQ(Run("assert(Count() == 1) assert(Count() == 2) assert(gLast == 'the game')"), "");
  EXPECT_EQ(Raw("kCount"), "2");
  EXPECT_EQ(Raw("gLast"), "the game");
  EXPECT_EQ(Run("return undeclared"), "[string \"game.lua\"]:1: no such global: undeclared");

  ASSERT_EQ(LuaLoadEngineChunk(L, "function Second() return kCount end", "second"), 0);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  EXPECT_EQ(Run("assert(Second() == 2) assert(getfenv(Second) == getfenv(Count))"), "");
  EXPECT_EQ(Run("assert(next(getfenv(Count)) == nil)"), "");
  // The environment a script finds (getfenv of an engine function) keeps
  // its metatable, which every engine chunk of the world goes through.
  EXPECT_NE(Run("setmetatable(getfenv(Count), nil)").find("cannot change a protected metatable"),
            std::string::npos);
  EXPECT_EQ(Run("assert(getmetatable(getfenv(Count)) == false)"), "");
  EXPECT_EQ(Run("assert(Count() == 3)"), "");
  EXPECT_EQ(Raw("kCount"), "3");

  // An error (a syntax error here) goes to the state's _ALERT.
  ASSERT_EQ(Run("declare('alerted') rawset(_G, '_ALERT', function(m) alerted = m end)"), "");
  EXPECT_NE(LuaRunEngineChunk(L, "function (", "broken"), 0);
  EXPECT_NE(Raw("alerted").find("broken"), std::string::npos) << Raw("alerted");
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
