#pragma once

#include "lua/lua.h"

// Restores a Lua state's stack top when it goes out of scope, so that engine
// code calling into Lua leaves the stack as it found it even when an
// exception passes through.
class TLuaStackGuard {
 public:
  explicit TLuaStackGuard(lua_State* state) : mState(state), mTop(lua_gettop(state)) {}
  TLuaStackGuard(lua_State* state, int top) : mState(state), mTop(top) {}
  ~TLuaStackGuard() { lua_settop(mState, mTop); }
  TLuaStackGuard(const TLuaStackGuard&) = delete;
  TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;

 private:
  lua_State* mState;
  int mTop;
};
