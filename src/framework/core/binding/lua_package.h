#pragma once

#include <functional>

#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"
#include "framework/core/binding/lua_mappable.h"

// Builds a package table on a state and stores it as a global itself;
// answers its Lua result count.
using LuaPackageFactory = std::function<int(lua_State*)>;

// A framework object that scripts reach through a global of its name. A
// package with a name enters the process-wide package registry while it
// lives; package.load publishes it (or runs a registered factory) and
// package.unload removes the global again. Main thread only.
class ILuaPackage : public ILuaMappable {
 public:
  explicit ILuaPackage(const TString& name);
  ~ILuaPackage() override;

  const TString& GetPackageName() const { return mName; }

  // Sets the global `name` (empty: the package's own name) to the proxy;
  // nothing without a state or with an empty name.
  virtual void Register(lua_State* L, const TString& name);
  // As Register, but sets the global to nil.
  virtual void Unregister(lua_State* L, const TString& name);

  static void UnregisterGlobal(lua_State* L, const TString& name);
  static void AddToRegistry(const TString& name, ILuaPackage* package);
  static void RemoveFromRegistry(const TString& name);
  static ILuaPackage* FindPackage(const TString& name);
  static void RegisterFactory(const TString& name, LuaPackageFactory factory);
  static void UnregisterFactory(const TString& name);
  static bool HasFactory(const TString& name);
  static const LuaPackageFactory& FindFactory(const TString& name);

 private:
  TString mName;
};

// Creates the global table "package" with "load" and "unload".
void OpenPackageTable(lua_State* L);
