#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"
#include "lua/lua.h"

class ILuaPackage;
class VLuaWrapper;
class VScript;

// Builds a package table on a state and stores it as a global itself;
// answers its Lua result count.
using LuaPackageFactory = std::function<int(lua_State*)>;

// What the framework keeps about one Lua world: a main state and its
// threads. The named packages and package factories that package.load
// finds, the script objects of the world's states and the value handles
// stored in it. The world is made on first use and held by the main state's
// registry, so it goes when the state closes (making every handle into it
// invalid first): two worlds in one process never see each other's
// packages, and a world made again starts empty.
//
// A world may name a parent (the world of the game whose node made its
// script): packages and factories it lacks are looked up there. Main thread
// only.
class VLuaWorld {
 public:
  VLuaWorld() = default;
  ~VLuaWorld();
  VLuaWorld(const VLuaWorld&) = delete;
  VLuaWorld& operator=(const VLuaWorld&) = delete;

  // The world of L (any of its threads), made on first use; null without a
  // state and while the state closes.
  static VLuaWorld* Of(lua_State* L);
  // As Of, but never makes one.
  static VLuaWorld* Find(lua_State* L);

  // A reference that empties when the world goes with its state.
  std::weak_ptr<VLuaWorld> GetWeak() const { return mSelf; }

  // Packages and factories not found here are looked up in `parent` while
  // it lives (null: none).
  void SetParent(VLuaWorld* parent);

  // Packages by name. A later package of a name replaces the earlier one;
  // removing takes the entry out only while it is still `package`'s.
  void AddPackage(const TString& name, ILuaPackage* package);
  void RemovePackage(const TString& name, const ILuaPackage* package);
  ILuaPackage* FindPackage(const TString& name) const;

  // Package factories by name. A name whose hash is taken by another name
  // has no factory here (and none is looked for in the parent).
  void RegisterFactory(const TString& name, LuaPackageFactory factory);
  void UnregisterFactory(const TString& name);
  bool HasFactory(const TString& name) const;
  // A copy, since the factory may register factories itself; empty when
  // there is none.
  LuaPackageFactory FindFactory(const TString& name) const;

  // The script objects of the world's states (the root and its threads).
  void AddScript(lua_State* state, VScript* script);
  void RemoveScript(lua_State* state);
  VScript* FindScript(lua_State* state) const;

  // The live value handles stored in the world.
  void AddHandle(VLuaWrapper* handle) { mHandles.insert(handle); }
  void RemoveHandle(VLuaWrapper* handle) { mHandles.erase(handle); }
  // Makes every live handle invalid (before the state closes).
  void InvalidateHandles();

 private:
  // Runs as the state closes: drops the registry's reference to the world.
  static int Collect(lua_State* L);

  std::weak_ptr<VLuaWorld> mSelf;
  std::weak_ptr<VLuaWorld> mParent;
  HashedNameTable<ILuaPackage*> mPackages{nullptr};
  HashedNameTable<LuaPackageFactory> mFactories;
  std::map<lua_State*, VScript*> mScripts;
  std::set<VLuaWrapper*> mHandles;
};
