#include "framework/core/binding/lua_package.h"

namespace {

HashedNameTable<ILuaPackage*>& Packages() {
  static HashedNameTable<ILuaPackage*> packages(nullptr);
  return packages;
}

HashedNameTable<LuaPackageFactory>& Factories() {
  static HashedNameTable<LuaPackageFactory> factories;
  return factories;
}

}  // namespace

ILuaPackage::ILuaPackage(const TString& name) : mName(name) {
  if (!mName.IsEmpty()) AddToRegistry(mName, this);
}

ILuaPackage::~ILuaPackage() {
  if (!mName.IsEmpty()) RemoveFromRegistry(mName);
}

void ILuaPackage::Register(lua_State* L, const TString& name) {
  const TString& global = name.IsEmpty() ? mName : name;
  if (!L || global.IsEmpty()) return;
  lua_pushstring(L, global.CStr());
  PushToLua(L);
  lua_settable(L, LUA_GLOBALSINDEX);
}

void ILuaPackage::Unregister(lua_State* L, const TString& name) {
  const TString& global = name.IsEmpty() ? mName : name;
  if (!L || global.IsEmpty()) return;
  UnregisterGlobal(L, global);
}

void ILuaPackage::UnregisterGlobal(lua_State* L, const TString& name) {
  if (!L) return;
  lua_pushstring(L, name.CStr());
  lua_pushnil(L);
  lua_settable(L, LUA_GLOBALSINDEX);
}

void ILuaPackage::AddToRegistry(const TString& name, ILuaPackage* package) {
  if (package) Packages().Store(name, package);
}

void ILuaPackage::RemoveFromRegistry(const TString& name) { Packages().Remove(name); }

ILuaPackage* ILuaPackage::FindPackage(const TString& name) { return Packages().Find(name); }

void ILuaPackage::RegisterFactory(const TString& name, LuaPackageFactory factory) {
  Factories().Store(name, std::move(factory));
}

void ILuaPackage::UnregisterFactory(const TString& name) { Factories().Remove(name); }

bool ILuaPackage::HasFactory(const TString& name) { return Factories().Contains(name); }

const LuaPackageFactory& ILuaPackage::FindFactory(const TString& name) { return Factories().Find(name); }
