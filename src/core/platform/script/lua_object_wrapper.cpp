/*
 * Keeps a registry entry for each live wrapper: the constructor writes it, PushValue reads it and
 * the destructor clears it, all with raw access, so no metamethod runs.
 */
#include "core/platform/script/lua_object_wrapper.h"

#include "core/platform/log/log.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/script.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state) {
  lua_pushlightuserdata(mState, this);
  // lua_rawset wants the key below the value, but the value was pushed first.
  lua_insert(mState, -2);
  lua_rawset(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
  lua_pushlightuserdata(mState, this);
  lua_pushnil(mState);
  lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::PushValue() const {
  lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
  lua_rawget(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::DeleteLater(std::unique_ptr<TLuaObjectWrapper> wrapper) {
  if (wrapper == nullptr) return;
  TScript* script = nullptr;
  {
    TLuaStackGuard guard(wrapper->mState);
    script = TScript::FromState(wrapper->mState);
  }
  if (script == nullptr) {
    Log("TLuaObjectWrapper::DeleteLater: no script owns this Lua state; deleted at once");
    // The parameter owns the wrapper, so returning here destroys it.
    return;
  }
  script->AddPendingDelete(std::move(wrapper));
}
