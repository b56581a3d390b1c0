#include "core/platform/script/lua_message_wrapper.h"

void TLuaMessageWrapper::Push(lua_State* state, TMessage* message) {
  // The metatable first: once the box is made nothing that may raise an
  // error (a failed allocation, a collection whose finalizer fails) comes
  // before it carries the metatable, so an error leaves the message to its
  // caller, never in a box that cannot delete it.
  lua_pushstring(state, "lvMessageMetatable");
  lua_rawget(state, LUA_REGISTRYINDEX);
  lua_pushboxeduserdata(state, message);
  if (lua_istable(state, -2)) {
    lua_pushvalue(state, -2);
    lua_setmetatable(state, -2);
  }
  lua_remove(state, -2);
}
