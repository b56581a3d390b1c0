/*
 * Ties a named C++ object to the package registry of a Lua world and to a global variable.
 * Construction enters the registry and destruction leaves it, while Register and Unregister touch
 * only the global. The static functions forward to the world found for the given state and do
 * nothing, or answer an empty result, when there is none.
 */
#include "framework/core/binding/lua_package.h"
#include "core/platform/script/lua_globals.h"

ILuaPackage::ILuaPackage(lua_State* L, const TString& name) : mName(name) {
  // Without a name or a world, mWorld stays empty and the destructor has nothing to undo.
  if (mName.IsEmpty()) return;
  if (VLuaWorld* world = VLuaWorld::Of(L)) {
    world->AddPackage(mName, this);
    mWorld = world->GetWeak();
  }
}

ILuaPackage::~ILuaPackage() {
  // The world may be gone before the package, so it is reached through a weak pointer and held by
  // the lock during the removal.
  if (const std::shared_ptr<VLuaWorld> world = mWorld.lock()) world->RemovePackage(mName, this);
}

void ILuaPackage::Register(lua_State* L, const TString& name) {
  const TString& global = name.IsEmpty() ? mName : name;
  if (!L || global.IsEmpty()) return;
  PushToLua(L);
  LuaSetGlobal(L, {global.CStr(), global.Length()});
}

void ILuaPackage::Unregister(lua_State* L, const TString& name) {
  const TString& global = name.IsEmpty() ? mName : name;
  // The proxy itself is left alone: a script that stored it elsewhere can go on using it.
  if (!L || global.IsEmpty()) return;
  UnregisterGlobal(L, global);
}

void ILuaPackage::UnregisterGlobal(lua_State* L, const TString& name) {
  if (!L) return;
  lua_pushnil(L);
  LuaSetGlobal(L, {name.CStr(), name.Length()});
}

void ILuaPackage::AddToRegistry(lua_State* L, const TString& name, ILuaPackage* package) {
  if (!package) return;
  if (VLuaWorld* world = VLuaWorld::Of(L)) world->AddPackage(name, package);
}

void ILuaPackage::RemoveFromRegistry(lua_State* L, const TString& name) {
  // The current holder of the name is looked up first, so whichever package has it is the one
  // passed for removal.
  if (VLuaWorld* world = VLuaWorld::Find(L)) world->RemovePackage(name, world->FindPackage(name));
}

ILuaPackage* ILuaPackage::FindPackage(lua_State* L, const TString& name) {
  const VLuaWorld* world = VLuaWorld::Find(L);
  return world ? world->FindPackage(name) : nullptr;
}

void ILuaPackage::RegisterFactory(lua_State* L, const TString& name, LuaPackageFactory factory) {
  if (VLuaWorld* world = VLuaWorld::Of(L)) world->RegisterFactory(name, std::move(factory));
}

void ILuaPackage::UnregisterFactory(lua_State* L, const TString& name) {
  if (VLuaWorld* world = VLuaWorld::Find(L)) world->UnregisterFactory(name);
}

bool ILuaPackage::HasFactory(lua_State* L, const TString& name) {
  const VLuaWorld* world = VLuaWorld::Find(L);
  return world && world->HasFactory(name);
}

LuaPackageFactory ILuaPackage::FindFactory(lua_State* L, const TString& name) {
  const VLuaWorld* world = VLuaWorld::Find(L);
  return world ? world->FindFactory(name) : LuaPackageFactory();
}
