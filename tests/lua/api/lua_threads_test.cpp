// Coroutines from C, including a state's main thread, and from scripts.
#include <gtest/gtest.h>

#include <string>

#include "lua_test_state.h"

namespace {

// Drives coroutines from C with lua_resume, on a main thread and on a new one, and from scripts
// with the coroutine library. In C each round reads the yielded values, clears the stack, pushes
// the answers and resumes. Status 0 means either a yield or a normal end, so the stack contents
// tell which happened. A finished or failed coroutine answers LUA_ERRRUN when it is resumed again.
TEST(LuaThreads, MainThreadRunsAsACoroutine) {
    LuaTestState s;
    lua_State* L = s.L;
    const char* code = "local b = coroutine.yield(11) ; local c = coroutine.yield(b * 2) ; return 'done', c";
    ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=main"), 0);
    ASSERT_EQ(lua_resume(L, 0), 0);
    // The function was consumed by the resume, so the yielded 11 is alone on the stack.
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 11);
    lua_settop(L, 0);
    // The pushed 4 becomes the result of the first yield, so b is 4 and the next yield passes out
    // 8.
    lua_pushnumber(L, 4);
    ASSERT_EQ(lua_resume(L, 1), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 8);
    lua_settop(L, 0);
    lua_pushstring(L, "last");
    ASSERT_EQ(lua_resume(L, 1), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_STREQ(lua_tostring(L, 1), "done");
    EXPECT_STREQ(lua_tostring(L, 2), "last");
    lua_settop(L, 0);
    // Finished: nothing left to resume.
    EXPECT_EQ(lua_resume(L, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "cannot resume dead coroutine");
    lua_settop(L, 0);
    // The state is an ordinary state again.
    EXPECT_EQ(s.eval("1 + 2"), "3");
}

TEST(LuaThreads, ErrorsInsideACoroutineEndIt) {
    LuaTestState s;
    lua_State* L = s.L;
    // The new thread stays on L's stack, and this reference keeps it from being collected while co
    // is in use.
    lua_State* co = lua_newthread(L);
    const char* code = "coroutine.yield(1) error('inside')";
    ASSERT_EQ(luaL_loadbuffer(co, code, strlen(code), "=co"), 0);
    ASSERT_EQ(lua_resume(co, 0), 0);
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "co:1: inside");
    // The old message is removed so that index -1 below can only be the new one.
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
}

TEST(LuaThreads, ScriptCoroutines) {
    struct Case {
        const char* expression;
        const char* result;
    };
    // In the row with pcall around coroutine.yield, one resume is enough to reach 'after': the
    // yield fails inside pcall and the coroutine runs on.
    const Case cases[] = {
        {"coroutine.status(coroutine.create(function() end))", "suspended"},
        {"(function() local co = coroutine.create(function() end) coroutine.resume(co) return coroutine.status(co) end)()",
         "dead"},
        {"select2(coroutine.resume(coroutine.create(function() end)))", "nil"},
        {"select2(coroutine.resume(coroutine.create(function() return 1 end)))", "1"},
        {"select2(pcall(coroutine.create, print))", "(Lua function expected)"},
        {"select2(coroutine.resume(coroutine.create(function() local t = setmetatable({}, {__index = function() "
         "coroutine.yield() end}) return t.x end)))",
         "attempt to yield across metamethod/C-call boundary"},
        {"select2(coroutine.resume(coroutine.create(function() pcall(coroutine.yield) return 'after' end)))",
         "after"},
        {"(function() local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end) "
         "return gen() + gen() + gen() end)()",
         "6"},
        {"select2(pcall(coroutine.wrap(function() error('wrapped') end)))", "eval:1: wrapped"},
        {"(function() local co co = coroutine.create(function() return coroutine.resume(co) end) "
         "return select2(coroutine.resume(co)) end)()",
         "cannot resume non-suspended coroutine"},
    };
    LuaTestState s;
    // Picks the value after the success flag. A coroutine that resumes itself returns false and a
    // message, so the outer resume gives true, false, message; the third value is then the one
    // wanted. After a plain failure the message is the second.
    s.run("function select2(a, b, c) if a == true and c ~= nil then return c end return b end");
    for (const Case& c : cases) {
        std::string r = s.eval(c.expression);
        // A substring is enough because some rows give only part of the message, such as "(Lua
        // function expected)".
        EXPECT_NE(r.find(c.result), std::string::npos) << c.expression << " -> " << r;
    }
}

}  // namespace
