// Interrupts: code that never ends is stopped from another thread by the
// state's interrupt handler, in every kind of loop and in any thread of the
// state; a handler that returns lets the code go on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "lua/luainterrupt.h"
#include "lua_test_state.h"

namespace {

std::atomic<int> gHandlerCalls{0};

// Stops the running code, and asks again at once, so that a pcall inside the
// endless code cannot swallow the stop.
void StopHandler(lua_State* L) {
    gHandlerCalls++;
    lua_interrupt(L);
    luaL_where(L, 0);  // the running function: the handler has no level of its own
    lua_pushstring(L, "stopped");
    lua_concat(L, 2);
    lua_error(L);
}

std::atomic<bool> gCodeStarted{false};

int MarkStarted(lua_State*) {
    gCodeStarted = true;
    return 0;
}

// Runs `code' while another thread asks for an interrupt a while after the
// code began (a request that came before it, on a busy machine, would be
// taken as the chunk is called, before the code has a place of its own).
std::string RunInterrupted(LuaTestState& s, const std::string& code) {
    gCodeStarted = false;
    lua_register(s.L, "started", MarkStarted);
    std::thread asker([L = s.L] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!gCodeStarted && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        lua_interrupt(L);
    });
    std::string error = s.run("started() " + code);
    asker.join();
    return error;
}

// Loops, and code that runs on without a loop: endless tail calls,
// recursion that overflows and is caught again without end, a library
// function that calls a script function again and again.
TEST(LuaInterrupt, EndlessCodeOfEveryKindIsStopped) {
    struct Case {
        const char* label;
        const char* code;
        bool placed;  // stopped in a script function, whose place the error names
    };
    const Case cases[] = {
        {"while", "while true do end", true},
        {"while with a test", "local x = 1 while x > 0 do x = x + 1 end", true},
        {"repeat", "repeat local a = 1 until false", true},
        {"numeric for", "for i = 1, 1e300 do end", true},
        {"generic for", "local function f() return 1 end for k in f do end", true},
        {"calls in a loop", "local function g() end while 1 do g() end", true},
        {"pcall inside", "while true do pcall(function() while true do end end) end", true},
        {"coroutine", "coroutine.wrap(function() while true do end end)()", true},
        {"tail calls", "local function f(n) return f(n + 1) end f(0)", true},
        {"caught overflows", "local function f() pcall(f) pcall(f) end f()", true},
        {"library loop", "table.foreachi({n = 2147483647}, function() end)", false},
        // The pattern matcher backtracking without end, in each of its users.
        {"find", "string.find(string.rep('a', 5000), '.-.-.-.-.-.-.-.-.-.-x')", false},
        {"gsub", "string.gsub(string.rep('a', 5000), '(.-)(.-)(.-)(.-)x', '')", false},
        {"gfind", "for w in string.gfind(string.rep('a', 5000), '.-.-.-.-.-.-x') do end", false},
        {"optional items", "string.find(string.rep('a', 40), string.rep('a?', 40) .. string.rep('a', 40) .. 'x')",
         false},
        {"match in a pcall", "while true do pcall(string.find, string.rep('a', 5000), '.-.-.-.-.-x') end", true},
    };
    for (const Case& c : cases) {
        LuaTestState s;
        lua_setinterrupt(s.L, StopHandler);
        const std::string error = RunInterrupted(s, c.code);
        EXPECT_NE(error.find("stopped"), std::string::npos) << c.label << ": " << error;
        // the error carries the place where the code was stopped
        if (c.placed) {
            EXPECT_EQ(error.rfind("test:1:", 0), 0u) << c.label << ": " << error;
        }
    }
}

// The error function of a stopped protected call runs to its end, calls and
// all, though the stopping handler asks again at once: its result is the
// error, not an error in error handling.
TEST(LuaInterrupt, TheErrorFunctionOfAStoppedCallRunsToItsEnd) {
    LuaTestState s;
    lua_setinterrupt(s.L, StopHandler);
    EXPECT_EQ(RunInterrupted(s, "local ok, m = xpcall(function() while true do end end,\n"
                                "  function(m) return string.upper(m) end)\n"
                                "result = m"),
              "");
    lua_setinterrupt(s.L, nullptr);  // the request left pending is dropped
    EXPECT_EQ(s.eval("result"), "TEST:1: STOPPED");
}

std::atomic<int> gProxiesMade{0};
std::atomic<int> gProxiesReleased{0};

int ReleaseProxy(lua_State*) {
    gProxiesReleased++;
    return 0;
}

// A userdata whose finalizer is in C, as the host's objects have.
int MakeProxy(lua_State* L) {
    lua_newuserdata(L, 8);
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, ReleaseProxy);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    gProxiesMade++;
    return 1;
}

// Stops as StopHandler does, after a collection run while the next request
// already pends.
void CollectingStopHandler(lua_State* L) {
    lua_interrupt(L);
    lua_setgcthreshold(L, 0);
    lua_pushstring(L, "stopped");
    lua_error(L);
}

// A finalizer in C runs whole while a stop is pending: its call takes no
// interrupt, or its object would be freed without what it holds released.
TEST(LuaInterrupt, AFinalizerInCRunsWholeWhileAStopIsPending) {
    gProxiesMade = 0;
    gProxiesReleased = 0;
    {
        LuaTestState s;
        lua_register(s.L, "proxy", MakeProxy);
        lua_setinterrupt(s.L, CollectingStopHandler);
        EXPECT_NE(RunInterrupted(s, "while true do pcall(function() while true do proxy() end end) end")
                      .find("stopped"),
                  std::string::npos);
        lua_setinterrupt(s.L, nullptr);
    }
    EXPECT_GT(gProxiesMade.load(), 0);
    EXPECT_EQ(gProxiesReleased.load(), gProxiesMade.load());
}

TEST(LuaInterrupt, AHandlerThatReturnsLetsTheCodeGoOnAndNoHandlerIgnoresRequests) {
    LuaTestState s;
    gHandlerCalls = 0;
    lua_setinterrupt(s.L, [](lua_State*) { gHandlerCalls++; });
    lua_interrupt(s.L);
    EXPECT_EQ(s.run("local n = 0 for i = 1, 1000 do n = n + i end result = n"), "");
    EXPECT_EQ(s.eval("result"), "500500");
    EXPECT_EQ(gHandlerCalls.load(), 1);  // one request, one call
    lua_setinterrupt(s.L, nullptr);
    lua_interrupt(s.L);
    EXPECT_EQ(s.run("for i = 1, 10 do end"), "");
}

// lua_interruptall reaches whichever state runs the endless code; a state
// without a handler of its own takes the default one, and one with its own
// keeps it. Closed states are no longer reached.
TEST(LuaInterrupt, InterruptAllStopsTheCodeOfAnyStateThroughTheDefaultHandler) {
    LuaTestState quiet;
    LuaTestState own;
    gHandlerCalls = 0;
    lua_setinterrupt(own.L, [](lua_State*) { gHandlerCalls += 100; });
    lua_setdefaultinterrupt(StopHandler);
    {
        LuaTestState busy;
        std::thread asker([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            lua_interruptall();
        });
        const std::string error = busy.run("while true do end");
        asker.join();
        EXPECT_EQ(error.rfind("test:1: stopped", 0), 0u) << error;
    }
    EXPECT_EQ(own.run("for i = 1, 10 do end"), "");  // its own handler: it goes on
    EXPECT_EQ(gHandlerCalls.load(), 101);
    lua_setdefaultinterrupt(nullptr);
    EXPECT_EQ(quiet.run("for i = 1, 10 do end"), "");  // no handler: the request is dropped
    lua_interruptall();                                // the closed state is not touched
    lua_setdefaultinterrupt(nullptr);
}

}  // namespace
