// The collector: finalizers, weak tables, and what closing a state collects.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lua/luafinalizers.h"
#include "lua_test_state.h"

namespace {

TEST(LuaCollector, FinalizersRunOnceAndWeakTablesKeepStrings) {
    LuaTestState s;
    s.run("finalized = 0\n"
          "local mt = {__gc = function(u) finalized = finalized + 1 end}\n"
          "for i = 1, 10 do local u = newproxy(true) getmetatable(u).__gc = mt.__gc end\n"
          "collectgarbage() collectgarbage()");
    EXPECT_EQ(s.eval("finalized"), "10");
    s.run("collectgarbage()");
    EXPECT_EQ(s.eval("finalized"), "10");
    s.run("weak = setmetatable({}, {__mode = 'k'}) weak['str'] = 1 weak[L\"w\"] = 2 weak[{}] = 3\n"
          "values = setmetatable({}, {__mode = 'v'}) values[1] = {} values[2] = 'kept'\n"
          "collectgarbage()");
    EXPECT_EQ(s.eval("weak.str"), "1");
    EXPECT_EQ(s.eval("weak[L\"w\"]"), "2");
    EXPECT_EQ(s.eval("(function() local n = 0 for k in pairs(weak) do n = n + 1 end return n end)()"), "2");
    EXPECT_EQ(s.eval("values[1]"), "nil");
    EXPECT_EQ(s.eval("values[2]"), "kept");
}

TEST(LuaCollector, ClosingRunsPendingFinalizers) {
    static int finalized = 0;
    finalized = 0;
    {
        LuaTestState s;
        lua_State* L = s.L;
        lua_newuserdata(L, 8);
        lua_newtable(L);
        lua_pushstring(L, "__gc");
        lua_pushcfunction(L, [](lua_State*) {
            finalized++;
            return 0;
        });
        lua_rawset(L, -3);
        lua_setmetatable(L, -2);
        lua_setglobal(L, "kept");
    }
    EXPECT_EQ(finalized, 1);
}

// Finalizers run as a state closes may make objects with finalizers of
// their own (the host binds what a C++ object holds to userdata it frees):
// those run too, so that closing frees everything; a chain of finalizers
// each making the next ends with the finalizers' time.
TEST(LuaCollector, ClosingRunsTheFinalizersOfObjectsThatFinalizersMake) {
    static int finalized = 0;
    const char* const chain =
        "function Chained(left)\n"
        "  local u = newproxy(true)\n"
        "  getmetatable(u).__gc = function() count() if left ~= 1 then kept = Chained(left - 1) end end\n"
        "  return u\n"
        "end\n";
    const struct {
        const char* start;
        int least;
        int most;
    } cases[] = {{"kept = Chained(3)", 3, 3}, {"kept = Chained(-1)", 4, 1 << 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        finalized = 0;
        {
            LuaTestState s;
            lua_register(s.L, "count", [](lua_State*) {
                ++finalized;
                return 0;
            });
            ASSERT_EQ(s.run(std::string(chain) + c.start), "");
        }
        EXPECT_GE(finalized, c.least);
        EXPECT_LE(finalized, c.most);
    }
}

std::vector<std::string> gFinalizerErrors;

void RecordFinalizerError(lua_State*, const char* message) { gFinalizerErrors.emplace_back(message); }

int gNotedFinalizers = 0;
int NoteFinalizer(lua_State*) {
    ++gNotedFinalizers;
    return 0;
}
int PauseFinalizer(lua_State*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(510));
    return 0;
}

// A finalizer that raises an error in a collection the host starts outside
// every protected call (a value it pushes makes the collection) neither
// ends the process nor keeps the other finalizers from running: its error
// goes to the reporter, and the host's call goes on. Inside a protected
// call the error is that call's, as the language has it.
TEST(LuaCollector, AFinalizersErrorThatNothingCatchesIsReportedAndTheOthersRun) {
    gFinalizerErrors.clear();
    lua_setfinalizererrorreport(RecordFinalizerError);
    LuaTestState s;
    lua_setgcthreshold(s.L, 1 << 20);  // no collection until the host starts one
    ASSERT_EQ(s.run("finalized = 0\n"
                    "local function failing() error('no way out') end\n"
                    "local function counting() finalized = finalized + 1 end\n"
                    "function make()\n"
                    "  for i = 1, 3 do\n"
                    "    getmetatable(newproxy(true)).__gc = (i == 2) and failing or counting\n"
                    "  end\n"
                    "end\n"
                    "make()"),
              "");
    lua_setgcthreshold(s.L, 0);  // a full collection, from the host
    lua_pushstring(s.L, "the host goes on");
    EXPECT_STREQ(lua_tostring(s.L, -1), "the host goes on");
    lua_pop(s.L, 1);
    EXPECT_EQ(s.eval("finalized"), "2");
    ASSERT_EQ(gFinalizerErrors.size(), 1u);
    EXPECT_EQ(gFinalizerErrors[0], "test:2: no way out");

    EXPECT_EQ(s.run("make() collectgarbage()"), "test:2: no way out");
    EXPECT_EQ(gFinalizerErrors.size(), 1u);
    lua_setfinalizererrorreport(nullptr);
}

// Finalizers that never end cannot keep a state from closing: a while after
// the closing began each is stopped at its next loop or call, and said; also
// one whose collections keep starting other finalizers.
TEST(LuaCollector, ClosingStopsFinalizersThatNeverEnd) {
    gFinalizerErrors.clear();
    lua_setfinalizererrorreport(RecordFinalizerError);
    lua_State* L = lua_open();
    luaL_openstdlibs(L);
    // Kept to the end: closing finalizes them.
    const char* code = "local function spin() while true do end end\n"
                       "local function chase(n) return chase(n + 1) end\n"
                       "local function breed() while true do\n"
                       "  getmetatable(newproxy(true)).__gc = function() end collectgarbage()\n"
                       "end end\n"
                       "kept = {}\n"
                       "for _, f in ipairs({breed, spin, function() chase(0) end}) do\n"
                       "  local u = newproxy(true) getmetatable(u).__gc = f table.insert(kept, u)\n"
                       "end\n";
    ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), "=test"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread closer([L, done] {
        lua_close(L);
        *done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!*done && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done) {
        closer.detach();
        FAIL() << "the state did not close";
    }
    closer.join();
    // The three stopped, and once the objects `breed' made while the state
    // closed, whose finalizers were left unrun.
    ASSERT_EQ(gFinalizerErrors.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(gFinalizerErrors[i].find("finalizer stopped: the state closed"), std::string::npos)
            << gFinalizerErrors[i];
    EXPECT_NE(gFinalizerErrors[3].find(" made while the state closed w"), std::string::npos) << gFinalizerErrors[3];
    lua_setfinalizererrorreport(nullptr);
}

// Closes the state on a thread of its own; false when it did not close
// within a limit that a loaded machine meets (the thread is then left).
bool ClosesInTime(lua_State* L) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread closer([L, done] {
        lua_close(L);
        *done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!*done && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done) {
        closer.detach();
        return false;
    }
    closer.join();
    return true;
}

// Finalizers that each make two objects with the same finalizer double at
// every round, and their collections start more of them inside the one
// running: the closing's time still bounds the close, those left are not
// run, and that is said once, at the finalizer's place.
TEST(LuaCollector, FinalizersThatMultiplyCannotKeepAStateFromClosing) {
    gFinalizerErrors.clear();
    lua_setfinalizererrorreport(RecordFinalizerError);
    lua_State* L = lua_open();
    luaL_openstdlibs(L);
    const char* code = "local function mk(gc) local p = newproxy(true) getmetatable(p).__gc = gc return p end\n"
                       "local function g() mk(g) mk(g) end\n"
                       "kept = mk(g)\n";
    ASSERT_EQ(luaL_loadbuffer(L, code, std::strlen(code), "=test"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    ASSERT_TRUE(ClosesInTime(L)) << "the state did not close";
    ASSERT_EQ(gFinalizerErrors.size(), 1u);
    EXPECT_EQ(gFinalizerErrors[0].find("test:2: "), 0u) << gFinalizerErrors[0];
    EXPECT_NE(gFinalizerErrors[0].find(" finalizers of objects made while the state closed were not run: the "
                                       "finalizers' time (500 ms) was over, and they kept making more"),
              std::string::npos)
        << gFinalizerErrors[0];
    lua_setfinalizererrorreport(nullptr);
}

// A closure keeps the locals of a coroutine it captured after the coroutine
// is dropped and collected: a later call reads what the coroutine left, and
// a finalizer chain made inside a coroutine dropped while suspended runs as
// the state closes without reaching freed functions.
TEST(LuaCollector, AClosureKeepsTheLocalsOfADroppedCoroutine) {
    {
        LuaTestState s;
        ASSERT_EQ(s.run("local co = coroutine.create(function()\n"
                        "  local t = {'kept'}\n"
                        "  read = function() return t[1] end\n"
                        "  coroutine.yield()\n"
                        "end)\n"
                        "coroutine.resume(co)\n"
                        "co = nil\n"
                        "collectgarbage()\n"
                        "junk = {} for i = 1, 1000 do junk[i] = {'junk'} end"),
                  "");
        EXPECT_EQ(s.eval("read()"), "kept");
        s.run("junk = nil collectgarbage()");
        EXPECT_EQ(s.eval("read()"), "kept");
    }
    gFinalizerErrors.clear();
    gNotedFinalizers = 0;
    lua_setfinalizererrorreport(RecordFinalizerError);
    {
        LuaTestState s;
        lua_register(s.L, "note", NoteFinalizer);
        ASSERT_EQ(s.run("local co = coroutine.create(function()\n"
                        "  local function mk(gc) local p = newproxy(true) getmetatable(p).__gc = gc return p end\n"
                        "  local function g() note() mk(g) end\n"
                        "  kept = mk(g)\n"
                        "  coroutine.yield()\n"
                        "end)\n"
                        "coroutine.resume(co)"),
                  "");
    }
    EXPECT_GT(gNotedFinalizers, 1);
    for (const std::string& error : gFinalizerErrors)
        EXPECT_NE(error.find("1 finalizer of an object made while the state closed was not run"), std::string::npos)
            << error;
    lua_setfinalizererrorreport(nullptr);
}

// A script that gives the tables' shared metatable a `__mode' makes its
// own tables weak, as the language has it, but none of what the host keeps:
// the registry, the globals, the tables the host and the libraries make,
// and what they hold, among them a coroutine the host keeps by reference,
// stay. A table the host gives a weak metatable of its own is weak.
TEST(LuaCollector, TheTablesSharedMetatableMakesNothingTheHostKeepsWeak) {
    LuaTestState s;
    lua_State* L = s.L;
    lua_newtable(L);
    lua_pushstring(L, "inner");
    lua_newtable(L);
    lua_settable(L, -3);
    const int kept = luaL_ref(L, LUA_REGISTRYINDEX);
    ASSERT_EQ(s.run("co = coroutine.create(function() coroutine.yield() return 'resumed' end)\n"
                    "coroutine.resume(co)"),
              "");
    lua_getglobal(L, "co");
    const int thread = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);  // weak by a metatable of its own
    lua_newtable(L);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, "v");
    lua_settable(L, -3);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "hostweak");
    ASSERT_EQ(s.run("co = nil\n"
                    "getmetatable({}).__mode = 'kv'\n"
                    "own = {} own[1] = {} own[{}] = 1 own.name = 'stays'\n"
                    "hostweak[1] = {}\n"
                    "collectgarbage() collectgarbage()"),
              "");
    EXPECT_EQ(s.eval("type(print) .. ' ' .. type(string.rep) .. ' ' .. type(coroutine.resume)"),
              "function function function");
    EXPECT_EQ(s.eval("own[1] == nil and next(own) == 'name'"), "true");
    EXPECT_EQ(s.eval("hostweak[1]"), "nil");
    lua_rawgeti(L, LUA_REGISTRYINDEX, kept);
    lua_pushstring(L, "inner");
    lua_gettable(L, -2);
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, thread);
    lua_State* co = lua_tothread(L, -1);
    ASSERT_NE(co, nullptr);
    EXPECT_EQ(lua_resume(co, 0), 0);
    EXPECT_STREQ(lua_tostring(co, -1), "resumed");
    lua_pop(L, 1);
}

// The finalizers a closing state runs after its time is over still run:
// one written in C (which releases what its object holds, as the engine's
// do) and one of script code that returns, also the one running when the
// time ends after a finalizer in C took it. Only the one that ran long is
// stopped and said, once, with its place; also when a script made every
// table weak through the metatable the tables share.

TEST(LuaCollector, OnlyTheFinalizerThatRanLongIsStoppedAtClose) {
    const char* const endings[] = {
        "",
        "local mt = getmetatable({}) or {}\nmt.__mode = 'kv'\n",
    };
    // Finalizers run in the reverse order of their objects' making: the
    // pause takes the time, the others run after it, the one that never
    // ends last.
    const char* finalizers =
        "kept = {}\n"
        "local function keep(f) local u = newproxy(true) getmetatable(u).__gc = f table.insert(kept, u) end\n"
        "keep(function() while true do end end)\n"
        "for i = 1, 200 do keep(note) end\n"
        "for i = 1, 200 do keep(function() note() end) end\n"
        "keep(pause)\n";
    for (const char* ending : endings) {
        SCOPED_TRACE(ending);
        gFinalizerErrors.clear();
        gNotedFinalizers = 0;
        lua_setfinalizererrorreport(RecordFinalizerError);
        lua_State* L = lua_open();
        luaL_openstdlibs(L);
        lua_register(L, "note", NoteFinalizer);
        lua_register(L, "pause", PauseFinalizer);
        const std::string code = std::string(finalizers) + ending;
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=test"), 0);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
        lua_close(L);
        EXPECT_EQ(gNotedFinalizers, 400);
        ASSERT_EQ(gFinalizerErrors.size(), 1u);
        EXPECT_EQ(gFinalizerErrors[0].find("test:"), 0u) << gFinalizerErrors[0];
        EXPECT_NE(gFinalizerErrors[0].find("finalizer stopped: the state closed"), std::string::npos);
        lua_setfinalizererrorreport(nullptr);
    }
}

}  // namespace
