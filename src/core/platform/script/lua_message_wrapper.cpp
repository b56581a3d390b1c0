#include "core/platform/script/lua_message_wrapper.h"

void TLuaMessageWrapper::Push(lua_State* state, TMessage* message) {
  lua_pushboxeduserdata(state, message);
  lua_pushstring(state, "lvMessageMetatable");
  lua_rawget(state, LUA_REGISTRYINDEX);
  if (lua_istable(state, -1)) {
    lua_setmetatable(state, -2);
  } else {
    lua_pop(state, 1);
  }
}
