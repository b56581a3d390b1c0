#pragma once

#include <memory>

#include "lua/lua.h"

// Holds a Lua value for an engine object. The value lives in the Lua
// registry under a light-userdata key whose value is the wrapper's address,
// so it cannot be collected while the wrapper exists; deleting the wrapper
// clears the entry. The wrapper must be deleted before its state is closed.
class TLuaObjectWrapper {
 public:
  // Takes the value on top of the stack into the registry and pops it.
  explicit TLuaObjectWrapper(lua_State* state);
  // Sets the registry entry to nil.
  virtual ~TLuaObjectWrapper();
  TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
  TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;

  // Pushes the wrapped value.
  void PushValue() const;

  // Hands the wrapper to the script that owns its state (the state's
  // "_SCRIPT"), which deletes it at the start of its next run or resume, or
  // when it is destroyed. A C function can thus return a wrapper that stays
  // valid until the Lua code that called it has finished. The Lua stack is
  // left as found. In a state that no live script owns, the wrapper is logged
  // and deleted at once.
  static void DeleteLater(std::unique_ptr<TLuaObjectWrapper> wrapper);

  lua_State* GetState() const { return mState; }

 private:
  lua_State* mState;
};
