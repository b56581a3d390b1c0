#pragma once

#include <memory>

#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_world.h"

// A framework object that scripts reach through a global of its name. A
// package with a name enters the package registry of its Lua world (the
// world of the state it is made for) while it lives; package.load in that
// world publishes it (or runs a factory registered there) and package.unload
// removes the global again. Main thread only.
class ILuaPackage : public ILuaMappable {
 public:
  // `L` names the world whose registry the package enters (null: none).
  ILuaPackage(lua_State* L, const TString& name);
  ~ILuaPackage() override;

  const TString& GetPackageName() const { return mName; }

  // Sets the global `name` (empty: the package's own name) to the proxy;
  // nothing without a state or with an empty name.
  virtual void Register(lua_State* L, const TString& name);
  // As Register, but sets the global to nil.
  virtual void Unregister(lua_State* L, const TString& name);

  static void UnregisterGlobal(lua_State* L, const TString& name);
  // The registries of L's world (VLuaWorld); nothing, or nothing found,
  // without a state.
  static void AddToRegistry(lua_State* L, const TString& name, ILuaPackage* package);
  static void RemoveFromRegistry(lua_State* L, const TString& name);
  static ILuaPackage* FindPackage(lua_State* L, const TString& name);
  static void RegisterFactory(lua_State* L, const TString& name, LuaPackageFactory factory);
  static void UnregisterFactory(lua_State* L, const TString& name);
  static bool HasFactory(lua_State* L, const TString& name);
  // A copy (the factory may register factories itself); empty when none.
  static LuaPackageFactory FindFactory(lua_State* L, const TString& name);

 private:
  TString mName;
  // The world the package entered; empty once its state has closed.
  std::weak_ptr<VLuaWorld> mWorld;
};

// Creates the global table "package" with "load" and "unload".
void OpenPackageTable(lua_State* L);
