/*
 * Runs a held Lua callback in protected mode.
 */
#include "core/platform/script/lua_function.h"

#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"

int TLuaFunction::Call() const {
  lua_State* state = GetState();
  TLuaStackGuard guard(state);
  PushValue();
  if (lua_type(state, -1) != LUA_TFUNCTION) return 0;
  const int base = lua_gettop(state);
  LuaGetGlobal(state, "_ALERT");
  // The handler takes the function's index: with base 3, the function moves to 4.
  lua_insert(state, base);
  return lua_pcall(state, 0, 1, base);
}
