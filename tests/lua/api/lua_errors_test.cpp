// Errors, limits, memory exhaustion, protected calls and the panic function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "lua/luaerrorplace.h"
#include "lua_test_state.h"
#include "support/limited_allocator.h"

namespace {

using test_support::LimitedAllocator;

TEST(LuaErrors, RunTimeErrorsNameTheVariables) {
    struct Case {
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"f()", "test:1: attempt to call global `f' (a nil value)"},
        {"local t = nil; t.x = 1", "test:1: attempt to index local `t' (a nil value)"},
        {"local t = {} ; t.a.b = 1", "test:1: attempt to index field `a' (a nil value)"},
        {"local t = {} ; t:m()", "test:1: attempt to call method `m' (a nil value)"},
        {"return x + 1", "test:1: attempt to perform arithmetic on global `x' (a nil value)"},
        {"return '10' & 1", "test:1: attempt to perform arithmetic on a number value"},
        {"return {} .. 'x'", "test:1: attempt to concatenate a table value"},
        {"return L\"a\" .. 'b'", "test:1: attempt to concatenate a wstring value"},
        {"return 'a' .. L\"b\"", "test:1: attempt to concatenate a wstring value"},
        {"return 1 < L\"x\"", "test:1: attempt to compare number with wstring"},
        {"return {} < {}", "test:1: attempt to compare two table values"},
        {"local s = L\"x\"; s()", "test:1: attempt to call local `s' (a wstring value)"},
        {"t = {} t[nil] = 1", "test:1: table index is nil"},
        {"t = {} t[0/0] = 1", "test:1: table index is NaN"},
        {"for i = 'a', 2 do end", "test:1: attempt to perform arithmetic on a string value"},
        {"for i = 1, {} do end", "test:1: `for' limit must be a number"},
        {"__pow = nil return '2' ^ 2", "test:1: `__pow' (`^' operator) is not a function"},
        {"return 'x' ^ 2", "test:1: attempt to perform arithmetic on a string value"},
        {"local t = setmetatable({}, {}) getmetatable(t).__index = t return t.x", "test:1: loop in gettable"},
        {"local t = {} setmetatable(t, {__index = function(t, k) return t[k] end}) return t.x",
         "test:1: C stack overflow"},
        {"\n\nerror('boom')", "test:3: boom"},
        {"error('boom', 0)", "boom"},
        {"error({})", "(not a string)"},
        {"local function f() return f() + 1 end f()", "test:1: stack overflow"},
    };
    LuaTestState s;
    for (const Case& c : cases) {
        std::string msg = s.run(c.code);
        if (std::string(c.message) == "test:1: stack overflow" || std::string(c.message) == "test:1: C stack overflow") {
            EXPECT_EQ(msg.substr(0, std::string(c.message).size()), c.message) << c.code;
        } else {
            EXPECT_EQ(msg, c.message) << c.code;
        }
    }
}

TEST(LuaErrors, IndexingThroughTypeMetatables) {
    LuaTestState s;
    EXPECT_EQ(s.eval("(5).x"), "nil");
    EXPECT_EQ(s.run("local x = nil; return x.y"), "test:1: attempt to index local `x' (a nil value)");
    EXPECT_EQ(s.eval("('abc'):upper()"), "ABC");
    EXPECT_EQ(s.run("(5).stored = 3"), "");
    EXPECT_EQ(s.eval("(7).stored"), "3");
    EXPECT_EQ(s.eval("getmetatable(1).stored"), "3");
    // A number's type metatable comes first, so it hides a table's __add.
    EXPECT_EQ(s.run("local t = setmetatable({}, {__add = function() return 'added' end}) "
                    "assert(t + 5 == 'added') assert(nil + t == 'added') return 5 + t"),
              "test:1: attempt to perform arithmetic on local `t' (a table value)");
}

TEST(LuaErrors, NestedCallsFromCStopBeforeTheNativeStack) {
    LuaTestState s;
    lua_register(s.L, "recurse", [](lua_State* L) {
        lua_getglobal(L, "recurse");
        lua_call(L, 0, 0);
        return 0;
    });
    std::string msg = s.run("recurse()");
    EXPECT_NE(msg.find("C stack overflow"), std::string::npos) << msg;
    // The state stays usable.
    EXPECT_EQ(s.eval("1 + 1"), "2");
    // Coroutines resuming each other without end stop before the native stack
    // runs out; each failing resume is caught by the one above it.
    msg = s.run("local function dive() coroutine.resume(coroutine.create(dive)) error('deep') end "
                "local co = coroutine.create(dive) return coroutine.resume(co)");
    EXPECT_EQ(msg, "");
}

// An error the interpreter raises while a C function runs has no place in
// its message, as the language has it; the state keeps the place of the
// nearest Lua code beside that message (also when a script passes it on
// unchanged), for the host that reports it, and for no other message.
TEST(LuaErrors, AnErrorRaisedWithoutAPlaceKeepsTheScriptsPlaceBesideIt) {
    struct Case {
        const char* code;
        const char* message;
        int line;  // 0: no place kept
    };
    const Case cases[] = {
        {"local function dive()\n  local ok, e = pcall(dive)\n  if not ok then error(e, 0) end\nend\ndive()",
         "C stack overflow", 2},
        {"local co = coroutine.create(function()\n  table.foreach({1}, function() coroutine.yield() end)\nend)\n"
         "local ok, e = coroutine.resume(co)\nerror(e, 0)",
         "attempt to yield across metamethod/C-call boundary", 2},
        {"error('mine', 0)", "mine", 0},
        {"\nlocal x = nil + 1", "test:2: attempt to perform arithmetic on a nil value", 0},
        {"local ok, e = pcall(string.rep)\nerror(e, 0)", "bad argument #1 to `?' (string expected, got no value)", 0},
        // A C function's own message: placed when it asks for it.
        {"local x = 1\nplaced()", "no place of its own", 2},
        {"unplaced()", "no place either", 0},
    };
    LuaTestState s;
    lua_State* L = s.L;
    lua_register(L, "placed", [](lua_State* S) {
        lua_pushstring(S, "no place of its own");
        return lua_placederror(S);
    });
    lua_register(L, "unplaced", [](lua_State* S) {
        lua_pushstring(S, "no place either");
        return lua_error(S);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), "=test"), 0);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
        EXPECT_STREQ(lua_tostring(L, -1), c.message);
        int line = -1;
        const char* source = lua_errorplace(L, -1, &line);
        if (c.line == 0) {
            EXPECT_EQ(source, nullptr);
        } else {
            EXPECT_STREQ(source, "test");
            EXPECT_EQ(line, c.line);
        }
        // A text built on the message is another message.
        lua_pushstring(L, "x");
        lua_concat(L, 2);
        EXPECT_EQ(lua_errorplace(L, -1, nullptr), nullptr);
        lua_pop(L, 1);
    }
    // A value that is no text, raised by `error', keeps the place it was
    // raised at (its level counted as for a text); level 0 keeps none.
    const Case values[] = {
        {"local fault = {}\nerror(fault)", nullptr, 2},
        {"local function raise(t) error(t, 2) end\n\nraise(newproxy())", nullptr, 3},
        {"error({}, 0)", nullptr, 0},
    };
    for (const Case& c : values) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), "=test"), 0);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
        int line = -1;
        const char* source = lua_errorplace(L, -1, &line);
        if (c.line == 0) {
            EXPECT_EQ(source, nullptr);
        } else {
            EXPECT_STREQ(source, "test");
            EXPECT_EQ(line, c.line);
        }
        lua_pop(L, 1);
    }
}

// An exception of the host's own that leaves a C function (a bound of its
// types, here a text too long) is the error of the script that made the
// call, in the exception's words after the function's name as the script
// calls it, with the script's place kept beside it; memory running out stays
// the memory error; the state goes on.
TEST(LuaErrors, AnExceptionOfTheHostLeavingACFunctionIsTheCallersError) {
    struct Case {
        const char* code;
        int status;
        const char* message;
        int line;  // 0: no place kept
    };
    const Case cases[] = {
        {"\nbounded('x')", LUA_ERRRUN, "bounded: a text too long", 2},
        {"local t = {f = bounded}\nlocal x = 1\nt.f()", LUA_ERRRUN, "f: a text too long", 3},
        {"local ok, e = pcall(ranged)\nerror(e, 0)", LUA_ERRRUN, "no such element", 1},
        {"local co = coroutine.create(function()\n  bounded()\nend)\nlocal ok, e = coroutine.resume(co)\n"
         "error(e, 0)",
         LUA_ERRRUN, "bounded: a text too long", 2},
        {"starved()", LUA_ERRMEM, "not enough memory", 0},
    };
    LuaTestState s;
    lua_State* L = s.L;
    lua_register(L, "bounded", [](lua_State*) -> int { throw std::length_error("a text too long"); });
    lua_register(L, "ranged", [](lua_State*) -> int { throw std::out_of_range("no such element"); });
    lua_register(L, "starved", [](lua_State*) -> int { throw std::bad_alloc(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), "=test"), 0);
        EXPECT_EQ(lua_pcall(L, 0, 0, 0), c.status);
        EXPECT_STREQ(lua_tostring(L, -1), c.message);
        int line = -1;
        const char* source = lua_errorplace(L, -1, &line);
        if (c.line == 0) {
            EXPECT_EQ(source, nullptr);
        } else {
            ASSERT_NE(source, nullptr);
            EXPECT_STREQ(source, "test");
            EXPECT_EQ(line, c.line);
        }
        lua_pop(L, 1);
    }
    EXPECT_EQ(s.eval("1 + 1"), "2");
}

TEST(LuaErrors, ErrorHandlersAndTheirFailures) {
    LuaTestState s;
    EXPECT_EQ(s.eval("({xpcall(function() error('x') end, function(m) return 'handled: ' .. m end)})[2]"),
              "handled: eval:1: x");
    EXPECT_EQ(s.eval("({xpcall(function() error('x') end, function(m) error('again') end)})[2]"),
              "error in error handling");
    lua_State* L = s.L;
    lua_pushnumber(L, 1);  // not a function as error handler
    lua_pushcfunction(L, [](lua_State* L) { return lua_error(L); });
    lua_pushstring(L, "message");
    EXPECT_EQ(lua_pcall(L, 1, 0, 1), LUA_ERRERR);
    EXPECT_STREQ(lua_tostring(L, -1), "error in error handling");
}

TEST(LuaErrors, MemoryExhaustionIsAnError) {
    LimitedAllocator a{2u << 20};
    lua_State* L = lua_newstate(LimitedAllocator::Allocate, &a);
    ASSERT_NE(L, nullptr);
    luaL_openstdlibs(L);
    const char* code = "local t = {} for i = 1, 1e7 do t[i] = {i} end";
    ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=m"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    EXPECT_STREQ(lua_tostring(L, -1), "not enough memory");
    lua_pop(L, 1);
    // After the error the garbage is given back by the next step that may
    // collect, whether the error was caught by the host, by the script's own
    // pcall or ended a coroutine: the script's next steps find the memory
    // free again, on a machine whose memory it had taken whole.
    const char* caught[] = {
        "local t = {} for i = 1, 1e7 do t[i] = {i} end",
        "pcall(function() local t = {} for i = 1, 1e7 do t[i] = {i} end end) return {}",
        "local co = coroutine.create(function() local t = {} for i = 1, 1e7 do t[i] = {i} end end)\n"
        "coroutine.resume(co) return {}",
    };
    for (const char* chunk : caught) {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(luaL_loadbuffer(L, chunk, strlen(chunk), "=m"), 0);
        lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
        lua_newtable(L);
        lua_pop(L, 1);
        EXPECT_LT(a.Used(), (2u << 20) / 2);
    }
    const char* again = "local s = 0 for i = 1, 100 do s = s + i end return s";
    ASSERT_EQ(luaL_loadbuffer(L, again, strlen(again), "=m"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 5050);
    // Strings and tables that would be too big.
    const char* big = "return string.rep('x', 3 * 1024 * 1024)";
    ASSERT_EQ(luaL_loadbuffer(L, big, strlen(big), "=m"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 1, 0), LUA_ERRMEM);
    lua_close(L);
    EXPECT_EQ(a.Used(), 0u);
}

// An allocator that refuses every block above a size (as a machine without
// that much memory would) and remembers the largest asked for.
struct RefusingAllocator {
    std::size_t refusedAbove;
    std::size_t largestAsked = 0;

    static void* Allocate(void* ud, void* block, std::size_t, std::size_t size, int, int) {
        auto* self = static_cast<RefusingAllocator*>(ud);
        if (size == 0) {
            free(block);
            return nullptr;
        }
        self->largestAsked = std::max(self->largestAsked, size);
        return size > self->refusedAbove ? nullptr : realloc(block, size);
    }
};

// Strings up to the longest a block below the allocation bound holds
// (about 4 GiB) are made, or refused for want of memory alone: a
// concatenation asks for its whole length at once, string.rep counts its
// copies whole; one past the bound is refused before anything of its size
// is asked for.
TEST(LuaErrors, LongStringsAreRefusedOnlyPastTheAllocationBound) {
    constexpr std::size_t kGiB = std::size_t{1} << 30;
    std::string ninetySix = "return s";  // 96 times 32 MiB: 3 GiB
    for (int i = 1; i < 96; ++i) ninetySix += " .. s";
    std::string past = ninetySix;  // 129 times: past 4 GiB
    for (int i = 96; i < 129; ++i) past += " .. s";
    const struct {
        const char* label;
        std::string code;
        int status;
        const char* message;
        std::size_t leastAsked;
    } cases[] = {
        {"3 GiB concatenation", "local s = string.rep('x', 33554432) " + ninetySix, LUA_ERRMEM, "not enough memory",
         3 * kGiB},
        {"3 GiB repetition", "return string.rep('abc', 1073741824)", LUA_ERRMEM, "not enough memory", 3 * kGiB},
        {"4 GiB concatenation", "local s = string.rep('x', 33554432) " + past, LUA_ERRRUN, "m:1: string size overflow",
         0},
        {"repetition counted past an int", "return string.rep('x', 4294967296)", LUA_ERRRUN,
         "m:1: resulting string too large", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RefusingAllocator allocator{kGiB};
        lua_State* L = lua_newstate(RefusingAllocator::Allocate, &allocator);
        ASSERT_NE(L, nullptr);
        luaL_openstdlibs(L);
        ASSERT_EQ(luaL_loadbuffer(L, c.code.data(), c.code.size(), "=m"), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), c.status);
        EXPECT_STREQ(lua_tostring(L, -1), c.message);
        if (c.leastAsked > 0) {
            EXPECT_GE(allocator.largestAsked, c.leastAsked);
        } else {
            EXPECT_LT(allocator.largestAsked, kGiB);
        }
        lua_close(L);
    }
}

TEST(LuaErrors, EveryAllocationFailureIsSurvived) {
    // Fail the n-th allocation for every n a small program makes; each run must
    // end in success or a memory error, and free everything.
    const char* code =
        "local t = {} for i = 1, 40 do t[i] = tostring(i) .. 'x' t['k' .. i] = {i} end "
        "local co = coroutine.wrap(function(a) local b = coroutine.yield(L\"w\" .. 1) return b end) "
        "co('a') co(1) return table.concat(t, ',')";
    for (int failAt = 1; failAt < 3000; failAt += 7) {
        LimitedAllocator counting;
        counting.FailAt(failAt);
        lua_State* L = lua_newstate(LimitedAllocator::Allocate, &counting);
        if (L == nullptr) {
            EXPECT_EQ(counting.Used(), 0u);
            continue;
        }
        int status = lua_cpcall(
            L,
            [](lua_State* L) {
                luaL_openstdlibs(L);
                return 0;
            },
            nullptr);
        if (status == 0) {
            status = luaL_loadbuffer(L, code, strlen(code), "=m");
            if (status == 0) status = lua_pcall(L, 0, 1, 0);
        }
        // A memory error inside the coroutine reaches its caller as an error value.
        bool memoryError = status == LUA_ERRMEM ||
                           (status == LUA_ERRRUN && strstr(lua_tostring(L, -1), "not enough memory") != nullptr);
        EXPECT_TRUE(status == 0 || memoryError) << failAt << ": " << lua_tostring(L, -1);
        lua_close(L);
        EXPECT_EQ(counting.Used(), 0u) << failAt;
    }
}

TEST(LuaErrors, UnprotectedErrorCallsThePanicFunction) {
    EXPECT_EXIT(
        {
            lua_State* L = lua_open();
            lua_atpanic(L, [](lua_State* L) {
                fprintf(stderr, "panic: %s\n", lua_tostring(L, -1));
                return 0;
            });
            lua_pushstring(L, "unprotected");
            lua_error(L);
        },
        testing::ExitedWithCode(1), "panic: unprotected");
}

// Memory that runs out in a call made outside any protected region is the
// caller's allocation failure, as any other: std::bad_alloc reaches it (a
// host then ends as it does for want of memory), never a silent exit. The
// state stays whole and closes.
TEST(LuaErrors, MemoryRunningOutOutsideAProtectedCallReachesTheCallerAsAnAllocationFailure) {
    LimitedAllocator a;
    lua_State* L = lua_newstate(LimitedAllocator::Allocate, &a);
    ASSERT_NE(L, nullptr);
    a.FailAt(1);
    bool refused = false;
    try {
        lua_pushstring(L, "a string never made before");
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    lua_pushstring(L, "and now there is room");
    EXPECT_STREQ(lua_tostring(L, -1), "and now there is room");
    lua_close(L);
    EXPECT_EQ(a.Used(), 0u);
}

TEST(LuaErrors, DoStringReportsThroughAlert) {
    LuaTestState s;
    s.run("alerts = {} function _ALERT(m) table.insert(alerts, m) end");
    EXPECT_EQ(lua_dostring(s.L, "error('first')"), LUA_ERRRUN);
    EXPECT_EQ(lua_dostring(s.L, "syntax error here"), LUA_ERRSYNTAX);
    EXPECT_EQ(lua_gettop(s.L), 0);
    EXPECT_EQ(s.eval("table.getn(alerts)"), "2");
    EXPECT_EQ(s.eval("string.find(alerts[1], 'first') ~= nil"), "true");
    EXPECT_EQ(lua_dostring(s.L, "x = 5"), 0);
    EXPECT_EQ(s.eval("x"), "5");
}

}  // namespace
