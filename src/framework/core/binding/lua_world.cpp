#include "framework/core/binding/lua_world.h"

#include <new>

#include "framework/core/binding/lua_wrapper.h"

namespace {

// The registry key of the world's holder: a full userdata owning the world,
// whose __gc lets it go when the state closes.
const char kWorldKey = 0;

using WorldHolder = std::shared_ptr<VLuaWorld>;

// The holder in the registry of L, or null when the state has none.
WorldHolder* FindHolder(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kWorldKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* holder =
      lua_type(L, -1) == LUA_TUSERDATA ? static_cast<WorldHolder*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  return holder;
}

}  // namespace

VLuaWorld::~VLuaWorld() { InvalidateHandles(); }

VLuaWorld* VLuaWorld::Find(lua_State* L) {
  if (!L) return nullptr;
  WorldHolder* holder = FindHolder(L);
  return holder ? holder->get() : nullptr;
}

VLuaWorld* VLuaWorld::Of(lua_State* L) {
  if (!L) return nullptr;
  // A holder emptied by its __gc means the state is closing: no new world.
  if (WorldHolder* holder = FindHolder(L)) return holder->get();
  auto world = std::make_shared<VLuaWorld>();
  world->mSelf = world;
  lua_pushlightuserdata(L, const_cast<char*>(&kWorldKey));
  // The holder has its finalizer from its making on: an error of what may
  // come between (a failed allocation, a failing finalizer) leaves it to be
  // released with its userdata, never the world held for ever.
  lua_newtable(L);
  lua_pushstring(L, "__gc");
  lua_pushcfunction(L, &VLuaWorld::Collect);
  lua_rawset(L, -3);
  void* block = lua_newuserdata(L, sizeof(WorldHolder));
  new (block) WorldHolder(world);
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  lua_remove(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  return world.get();
}

int VLuaWorld::Collect(lua_State* L) {
  // Emptied rather than destroyed: whatever still asks the closing state
  // for its world finds none.
  if (auto* holder = static_cast<WorldHolder*>(lua_touserdata(L, 1))) holder->reset();
  return 0;
}

void VLuaWorld::SetParent(VLuaWorld* parent) {
  mParent = parent && parent != this ? parent->GetWeak() : std::weak_ptr<VLuaWorld>();
}

void VLuaWorld::AddPackage(const TString& name, ILuaPackage* package) {
  if (package && !name.IsEmpty()) mPackages.Store(name, package);
}

void VLuaWorld::RemovePackage(const TString& name, const ILuaPackage* package) {
  if (mPackages.Find(name) == package) mPackages.Remove(name);
}

ILuaPackage* VLuaWorld::FindPackage(const TString& name) const {
  if (ILuaPackage* package = mPackages.Find(name)) return package;
  const std::shared_ptr<VLuaWorld> parent = mParent.lock();
  return parent ? parent->FindPackage(name) : nullptr;
}

void VLuaWorld::RegisterFactory(const TString& name, LuaPackageFactory factory) {
  mFactories.Store(name, std::move(factory));
}

void VLuaWorld::UnregisterFactory(const TString& name) { mFactories.Remove(name); }

bool VLuaWorld::HasFactory(const TString& name) const {
  if (mFactories.Contains(name)) return true;
  const std::shared_ptr<VLuaWorld> parent = mParent.lock();
  return parent && parent->HasFactory(name);
}

LuaPackageFactory VLuaWorld::FindFactory(const TString& name) const {
  if (mFactories.Contains(name)) return mFactories.Find(name);
  const std::shared_ptr<VLuaWorld> parent = mParent.lock();
  return parent ? parent->FindFactory(name) : LuaPackageFactory();
}

void VLuaWorld::AddScript(lua_State* state, VScript* script) {
  if (state && script) mScripts[state] = script;
}

void VLuaWorld::RemoveScript(lua_State* state) { mScripts.erase(state); }

VScript* VLuaWorld::FindScript(lua_State* state) const {
  const auto it = mScripts.find(state);
  return it == mScripts.end() ? nullptr : it->second;
}

void VLuaWorld::InvalidateHandles() {
  const std::set<VLuaWrapper*> handles = std::move(mHandles);
  mHandles.clear();
  for (VLuaWrapper* handle : handles) handle->Detach();
}
