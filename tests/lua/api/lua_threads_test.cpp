// Coroutines from C (including a state's main thread), the debug interface
// and the collector's finalizers and weak tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_test_state.h"

namespace {

TEST(LuaThreads, MainThreadRunsAsACoroutine) {
    LuaTestState s;
    lua_State* L = s.L;
    const char* code = "local b = coroutine.yield(11) ; local c = coroutine.yield(b * 2) ; return 'done', c";
    ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=main"), 0);
    ASSERT_EQ(lua_resume(L, 0), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tonumber(L, 1), 11);
    lua_settop(L, 0);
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
    lua_State* co = lua_newthread(L);
    const char* code = "coroutine.yield(1) error('inside')";
    ASSERT_EQ(luaL_loadbuffer(co, code, strlen(code), "=co"), 0);
    ASSERT_EQ(lua_resume(co, 0), 0);
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "co:1: inside");
    lua_settop(co, 0);
    EXPECT_EQ(lua_resume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
}

TEST(LuaThreads, ScriptCoroutines) {
    struct Case {
        const char* expression;
        const char* result;
    };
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
    s.run("function select2(a, b, c) if a == true and c ~= nil then return c end return b end");
    for (const Case& c : cases) {
        std::string r = s.eval(c.expression);
        EXPECT_NE(r.find(c.result), std::string::npos) << c.expression << " -> " << r;
    }
}

TEST(LuaThreads, StackLevelsLocalsAndNames) {
    LuaTestState s;
    lua_State* L = s.L;
    lua_register(L, "inspect", [](lua_State* L) {
        lua_Debug ar;
        std::string out;
        for (int level = 1; lua_getstack(L, level, &ar); level++) {
            lua_getinfo(L, "Snl", &ar);
            out += std::string(ar.what) + ":" + (ar.name ? ar.name : "?") + ":" + std::to_string(ar.currentline);
            for (int n = 1;; n++) {
                const char* name = lua_getlocal(L, &ar, n);
                if (name == NULL) break;
                out += std::string(" ") + name + "=" + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
                lua_pop(L, 1);
            }
            out += ";";
        }
        lua_pushstring(L, out.c_str());
        return 1;
    });
    s.run("function outer(a) local b = a * 2 return inner(b) + 0 end\n"
          "function inner(x)\n local y = 'v'\n result = inspect()\n return 1\n end\n"
          "outer(5)");
    EXPECT_EQ(s.eval("result"), "Lua:inner:4 x=10 y=v;Lua:outer:1 a=5 b=10;main:?:7;");
}

TEST(LuaThreads, LineHookSeesEveryLine) {
    LuaTestState s;
    lua_State* L = s.L;
    static std::vector<int> lines;
    lines.clear();
    lua_sethook(
        L, [](lua_State*, lua_Debug* ar) { lines.push_back(ar->currentline); }, LUA_MASKLINE, 0);
    s.run("local a = 1\nlocal b = 2\nfor i = 1, 2 do\n a = a + i\nend\n");
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 3, 4, 3, 5}));
}

TEST(LuaThreads, FinalizersRunOnceAndWeakTablesKeepStrings) {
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

TEST(LuaThreads, ClosingRunsPendingFinalizers) {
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

}  // namespace
