#include "core/platform/script/lua_globals.h"

void LuaGetGlobal(lua_State* state, std::string_view name) {
  lua_pushlstring(state, name.data(), name.size());
  lua_rawget(state, LUA_GLOBALSINDEX);
}

void LuaSetGlobal(lua_State* state, std::string_view name) {
  lua_pushlstring(state, name.data(), name.size());
  lua_insert(state, -2);
  lua_rawset(state, LUA_GLOBALSINDEX);
}

void LuaSetGlobalFunction(lua_State* state, std::string_view name, lua_CFunction function) {
  lua_pushcfunction(state, function);
  LuaSetGlobal(state, name);
}
