#pragma once

#include <memory>

#include "core/platform/text/string.h"
#include "lua/lua.h"

class VLuaWorld;

// A shared handle that keeps one Lua value alive in the registry of its
// script's root state (registry[light userdata of the handle]), remembers the
// value's type and pushes it onto any state again, moved within one world and
// copied between worlds. The handle is known to its world (VLuaWorld), which
// makes it invalid before the state closes; an invalid handle never touches a
// state again. Main thread only.
class VLuaWrapper : public std::enable_shared_from_this<VLuaWrapper> {
 public:
  // Takes (consumes) the value on top of L; invalid for a null state, an
  // empty stack or a nil (the nil is popped).
  explicit VLuaWrapper(lua_State* L);
  virtual ~VLuaWrapper();
  VLuaWrapper(const VLuaWrapper&) = delete;
  VLuaWrapper& operator=(const VLuaWrapper&) = delete;

  static std::shared_ptr<VLuaWrapper> FromStack(lua_State* L);

  bool IsValid() const { return mState != nullptr; }
  lua_State* GetState() const { return mState; }
  lua_State* GetRootState() const;
  int GetType() const { return mType; }

  // Pushes the value onto `target` (null: its own state); false, with
  // nothing pushed, for an invalid handle or a value that cannot cross.
  bool Push(lua_State* target = nullptr) const;

  bool IsNumber() const { return mType == LUA_TNUMBER; }
  bool IsString() const { return mType == LUA_TSTRING; }
  bool IsBoolean() const { return mType == LUA_TBOOLEAN; }
  bool IsTable() const { return mType == LUA_TTABLE; }
  bool IsFunction() const { return mType == LUA_TFUNCTION; }
  bool IsUserdata() const { return mType == LUA_TUSERDATA; }

  double ToNumber() const;
  TString ToString() const;
  // Booleans as they are; numbers other than 0; strings reading "true" in
  // any letter case.
  bool ToBool() const;

  // Makes every live handle under the root state invalid (before the state
  // is closed); their registry entries go with the state.
  static void InvalidateRootState(lua_State* root);

 private:
  friend class VLuaWorld;

  void PushOwn() const;
  // Forgets the state (its world goes): the handle is invalid from now on.
  void Detach();

  lua_State* mState = nullptr;
  VLuaWorld* mWorld = nullptr;
  int mType = LUA_TNIL;
};

// A handle on a function, callable with arguments already on its state.
class VLuaFunction : public VLuaWrapper {
 public:
  explicit VLuaFunction(lua_State* L) : VLuaWrapper(L) {}
  static std::shared_ptr<VLuaFunction> FromStack(lua_State* L);

  // Calls the function with the `nargs` values on top of its state,
  // protected and logging errors. Answers the state with `nresults` results
  // on top, or null after an error (nothing of the call left on the stack)
  // or for an invalid handle. With `errorOut` an error is not logged but
  // handed to the caller (never empty then), who says it (with what the
  // error ends, say).
  lua_State* Call(int nargs, int nresults, TString* errorOut = nullptr) const;
};
