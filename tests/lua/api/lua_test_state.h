// A script-language state for tests, with helpers to run code and read results.
#ifndef TESTS_LUA_API_LUA_TEST_STATE_H
#define TESTS_LUA_API_LUA_TEST_STATE_H

#include <string>

#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

class LuaTestState {
public:
    explicit LuaTestState(bool openLibraries = true) : L(lua_open()) {
        if (openLibraries) luaL_openstdlibs(L);
    }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    // Runs a chunk; answers "" on success, else the error message. The chunk's
    // results are dropped.
    std::string run(const std::string& code) {
        int top = lua_gettop(L);
        int status = luaL_loadbuffer(L, code.data(), code.size(), "=test");
        if (status == 0) status = lua_pcall(L, 0, 0, 0);
        std::string result;
        if (status != 0) {
            const char* msg = lua_tostring(L, -1);
            result = msg ? msg : "(not a string)";
        }
        lua_settop(L, top);
        return result;
    }

    // Runs `return <expression>' and answers the result converted by tostring.
    std::string eval(const std::string& expression) {
        int top = lua_gettop(L);
        std::string code = "return tostring(" + expression + ")";
        std::string result;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=eval") == 0 && lua_pcall(L, 0, 1, 0) == 0) {
            const char* s = lua_tostring(L, -1);
            result = s ? s : "(nil)";
        } else {
            const char* s = lua_tostring(L, -1);
            result = std::string("error: ") + (s ? s : "?");
        }
        lua_settop(L, top);
        return result;
    }

    lua_State* L;
};

#endif
