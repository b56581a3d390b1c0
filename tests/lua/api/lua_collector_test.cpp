// The collector: finalizers, weak tables, and what closing a state collects.
#include <gtest/gtest.h>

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

}  // namespace
