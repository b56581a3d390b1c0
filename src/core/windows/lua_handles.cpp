/*
 * Gives engine messages a Lua form and recognises them when they come back.
 * RegisterMessageMetatable must run first, as it stores under a registry key the metatable that
 * IsLuaMessage compares against. LuaToWindowMessage casts only after that comparison succeeds.
 * MakeTemporaryTable is separate: it wraps a Lua value in a handle with a delayed deletion.
 */
#include "core/windows/lua_handles.h"

#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/lua_message_wrapper.h"
#include "core/platform/script/lua_object_wrapper.h"
#include "core/platform/script/lua_table.h"
#include "core/platform/script/message.h"
#include "core/platform/script/script.h"
#include "core/platform/text/string.h"
#include "core/platform/script/lua_values.h"

namespace {

// True when the value at the index has the message metatable.
bool IsLuaMessage(lua_State* state, int index) {
  // The type is tested first because other kinds of Lua value can have metatables too.
  if (lua_type(state, index) != LUA_TUSERDATA) return false;
  TLuaStackGuard guard(state);
  if (!lua_getmetatable(state, index)) return false;
  lua_pushstring(state, kMessageMetatableKey);
  lua_rawget(state, LUA_REGISTRYINDEX);
  // Compares the registry's table with the value's own by identity, without running metamethods.
  // Both are still on the stack here and are left to the guard.
  return lua_rawequal(state, -1, -2) != 0;
}

// "__index"(message, key).
int MessageIndex(lua_State* state) {
  TMessage* message = static_cast<TMessage*>(lua_touserdata(state, 1));
  if (message == nullptr) return 0;
  const char* key = lua_tostring(state, 2);
  if (key == nullptr) return 0;
  const TString name(key);
  if (name == "type") {
    lua_pushnumber(state, message->GetCode());
  } else if (name == "name") {
    LuaPushEngineString(state, message->GetName());
  } else {
    lua_pushnil(state);
  }
  return 1;
}

// "__gc"(message).
int MessageCollect(lua_State* state) {
  delete static_cast<TMessage*>(lua_touserdata(state, 1));
  return 0;
}

}  // namespace

void RegisterMessageMetatable(lua_State* state) {
  TLuaStackGuard guard(state);
  lua_pushstring(state, kMessageMetatableKey);
  lua_newtable(state);
  lua_pushstring(state, "__gc");
  lua_pushcfunction(state, MessageCollect);
  // At -3 lies the new table, below the key and value that this call pops. The last rawset below
  // pops the table itself with its registry key.
  lua_rawset(state, -3);
  lua_pushstring(state, "__index");
  lua_pushcfunction(state, MessageIndex);
  lua_rawset(state, -3);
  // Scripts cannot reach the metatable (and so cannot run "__gc" by hand).
  lua_pushstring(state, "__metatable");
  lua_pushboolean(state, 0);
  lua_rawset(state, -3);
  lua_rawset(state, LUA_REGISTRYINDEX);
}

void PushNewLuaMessage(lua_State* state, std::unique_ptr<TMessage> message) {
  // The box owns the message once it is pushed; an error before that
  // leaves it to be deleted here.
  TLuaMessageWrapper::Push(state, message.get());
  message.release();
}

TMessage* LuaToWindowMessage(lua_State* state, int index) {
  if (!IsLuaMessage(state, index)) return nullptr;
  return static_cast<TMessage*>(lua_touserdata(state, index));
}

TLuaTable* MakeTemporaryTable(lua_State* state, int index) {
  // Tested before anything is pushed, so a null return leaves the stack as it was.
  if (TScript::FromState(state) == nullptr) return nullptr;
  lua_pushvalue(state, index);
  auto table = std::make_unique<TLuaTable>(state);
  // Taken before the move empties the unique_ptr. The caller only borrows this pointer and must
  // neither delete it nor keep it past the delayed deletion.
  TLuaTable* kept = table.get();
  TLuaObjectWrapper::DeleteLater(std::move(table));
  return kept;
}
