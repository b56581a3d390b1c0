/*
 * Wraps a TMessage as Lua userdata that shares the metatable kept in the registry, and answers the
 * kind test for its class and base.
 */
#include "core/platform/script/tlua_message_wrapper.h"

TMessage::TypeToken TLuaMessageWrapper::TypeId() { return TokenOf(&TLuaMessageWrapper::TypeId); }

const char* TLuaMessageWrapper::GetClassName() const { return "TLuaMessageWrapper"; }

bool TLuaMessageWrapper::IsKindOf(TypeToken token) const {
  return token == TLuaMessageWrapper::TypeId() || token == TMessage::TypeId();
}

void TLuaMessageWrapper::Push(lua_State* state, TMessage* message) {
  lua_pushboxeduserdata(state, message);
  lua_pushstring(state, "lvMessageMetatable");
  lua_rawget(state, LUA_REGISTRYINDEX);
  // Either branch leaves only the userdata pushed: lua_setmetatable pops the table, lua_pop
  // whatever else was found.
  if (lua_istable(state, -1)) {
    lua_setmetatable(state, -2);
  } else {
    lua_pop(state, 1);
  }
}
