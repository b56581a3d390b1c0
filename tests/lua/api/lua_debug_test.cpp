// The debug interface: stack levels, locals, function names and hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_test_state.h"

namespace {

TEST(LuaDebug, StackLevelsLocalsAndNames) {
    LuaTestState s;
    lua_State* L = s.L;
    // The script calls this function, which walks up its own callers and flattens each frame to
    // "what:name:line locals;" in one string that the test can compare whole.
    lua_register(L, "inspect", [](lua_State* L) {
        lua_Debug ar;
        std::string out;
        // Level 0 is inspect itself, so the walk starts at its caller; lua_getstack returns 0 past
        // the outermost frame, which ends the loop.
        for (int level = 1; lua_getstack(L, level, &ar); level++) {
            lua_getinfo(L, "Snl", &ar);
            out += std::string(ar.what) + ":" + (ar.name ? ar.name : "?") + ":" + std::to_string(ar.currentline);
            // Each local found leaves its value on the stack, hence the pop; at NULL nothing was
            // pushed.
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
    // The "+ 0" keeps the call of inner from being a tail call, which would give up outer's frame
    // before inspect could see it. outer(5) makes b = 10, which inner receives as x.
    s.run("function outer(a) local b = a * 2 return inner(b) + 0 end\n"
          "function inner(x)\n local y = 'v'\n result = inspect()\n return 1\n end\n"
          "outer(5)");
    EXPECT_EQ(s.eval("result"), "Lua:inner:4 x=10 y=v;Lua:outer:1 a=5 b=10;main:?:7;");
}

TEST(LuaDebug, LineHookSeesEveryLine) {
    LuaTestState s;
    lua_State* L = s.L;
    // Static because a lambda that serves as a C hook can capture nothing.
    static std::vector<int> lines;
    lines.clear();
    lua_sethook(
        L, [](lua_State*, lua_Debug* ar) { lines.push_back(ar->currentline); }, LUA_MASKLINE, 0);
    s.run("local a = 1\nlocal b = 2\nfor i = 1, 2 do\n a = a + i\nend\n");
    lua_sethook(L, nullptr, 0, 0);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 3, 4, 3, 5}));
}

// A hook that a C hook sets through the C API when a C function returns is in
// force from the next instruction on: a count hook stops a loop that makes no
// call after about its count of instructions, and a line hook reports the
// lines that follow the call.
TEST(LuaDebug, HookSetByAReturnHookTakesEffectAtOnce) {
    static std::vector<int> lines;
    static int hookToSet;
    struct Case {
        int mask;
        const char* script;
    };
    const Case cases[] = {
        {LUA_MASKCOUNT, "turns = 0\nlocal v = math.abs(-1)\nwhile turns < 100000 do turns = turns + 1 end\n"},
        {LUA_MASKLINE, "local v = math.abs(-1)\nlocal a = 1\nlocal b = 2\nlocal c = 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        LuaTestState s;
        lua_State* L = s.L;
        lines.clear();
        hookToSet = c.mask;
        lua_sethook(
            L,
            [](lua_State* L, lua_Debug* ar) {
                lua_getinfo(L, "S", ar);
                // Lua functions returning also fire this hook; only a C function's return, here
                // that of math.abs, makes the switch.
                if (std::string(ar->what) != "C") return;
                if (hookToSet == LUA_MASKCOUNT) {
                    // A state holds one hook, so this replaces the return hook that is still
                    // running.
                    lua_sethook(
                        L,
                        [](lua_State* L, lua_Debug*) {
                            lua_pushstring(L, "budget spent");
                            lua_error(L);
                        },
                        LUA_MASKCOUNT, 1000);
                } else {
                    lua_sethook(
                        L, [](lua_State*, lua_Debug* ar) { lines.push_back(ar->currentline); }, LUA_MASKLINE, 0);
                }
            },
            LUA_MASKRET, 0);
        std::string error = s.run(c.script);
        // The hook outlives the run, so it is removed before eval executes more code in this
        // state.
        lua_sethook(L, nullptr, 0, 0);
        if (c.mask == LUA_MASKCOUNT) {
            EXPECT_EQ(error, "budget spent");
            // 7 instructions a turn
            int turns = std::stoi(s.eval("turns"));
            // 1000 instructions at 7 a turn make about 142 turns; turns is a global, so it can be
            // read after the error.
            EXPECT_GT(turns, 100);
            EXPECT_LT(turns, 200);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(lines, (std::vector<int>{3, 4}));
        }
    }
}

}  // namespace
