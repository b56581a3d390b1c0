#pragma once

#include "core/platform/script/lua_object_wrapper.h"

// Holds a Lua function (or any value meant to be called) for an engine
// object, such as a button's command.
class TLuaFunction : public TLuaObjectWrapper {
 public:
  // Takes the value on top of the stack into the registry and pops it.
  explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}

  // Calls the held value when it is a function: no arguments, protected,
  // with the global "_ALERT" as error handler. Anything else is not called.
  // The stack is left as found (its result or the handler's is dropped: the
  // state may be a suspended script's, which must not grow with each
  // call); answers the protected call's status, 0 when nothing was called.
  int Call() const;
};
