#pragma once

#include "core/platform/script/lua_object_wrapper.h"

// Holds a Lua function (or any value meant to be called) for an engine
// object, such as a window's event handler.
class TLuaFunction : public TLuaObjectWrapper {
 public:
  // Takes the value on top of the stack into the registry and pops it.
  explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}
};
