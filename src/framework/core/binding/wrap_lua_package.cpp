// The global table "package": loading and unloading packages by name.
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/binding/lua_utilities.h"
#include "lua/lauxlib.h"

namespace {

// Tests the exact type, so a table, nil or missing argument is refused before its text is read.
bool IsNameArgument(lua_State* L) {
  const int type = lua_type(L, 1);
  return type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TWSTRING;
}

// Tries an existing global table first, then a package object of the world, then a factory. Only
// the factory path can hand values back to the script; the other two return none.
int LuaPackageLoad(lua_State* L) {
  if (!IsNameArgument(L)) lua_binding::ArgError(L, 1, "bad argument");
  const TString name = lua_type(L, 1) == LUA_TWSTRING ? TString(lua_tostring(L, 1)) : LuaToText(L, 1);
  LuaGetGlobal(L, {name.CStr(), name.Length()});
  const bool loaded = lua_istable(L, -1);
  lua_pop(L, 1);
  if (loaded) return 0;
  const VLuaWorld* world = VLuaWorld::Find(L);
  if (ILuaPackage* package = world ? world->FindPackage(name) : nullptr) {
    package->Register(L, name);
    return 0;
  }
  if (world && world->HasFactory(name)) {
    // Copied: the factory may register factories itself.
    const LuaPackageFactory factory = world->FindFactory(name);
    // An empty factory falls through to the error below, as an unknown name does.
    if (factory) {
      const int base = lua_gettop(L);
      const int results = factory(L);
      // Caps the count at what the factory really left above base: if it reports 3 but the stack
      // grew by 1, 1 is returned, so the name argument is not handed back as a result.
      return std::min(results, lua_gettop(L) - base);
    }
  }
  return luaL_error(L, "Attempt to load non-existant package: '%s'", name.CStr());
}

int LuaPackageUnload(lua_State* L) {
  // Narrower than load: a wide string is refused here.
  if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER)
    lua_binding::ArgError(L, 1, "bad argument");
  ILuaPackage::UnregisterGlobal(L, LuaToText(L, 1));
  return 0;
}

// For the script reference.
constexpr VLuaDoc kPackageDocs[] = {
    {"load", "(name: string) -> value",
     "Publishes the named package as a global of that name (\"localizer\", \"color\", "
     "\"platform\", \"file\"...); nothing when the global is already a table; an error for a name "
     "no package has."},
    {"unload", "(name: string) -> nothing", "Sets the global of that name to nil."},
};

}  // namespace

void OpenPackageTable(lua_State* L) {
  if (!L) return;
  VLuaWorld::Of(L);  // the registries package.load looks in
  lua_newtable(L);
  // Bound under their names, which their argument errors say.
  lua_pushstring(L, "load");
  PushBoundClosure(L, "load", 0, LuaPackageLoad);
  // The key and the closure lie above the table, hence -3; both are popped, leaving the table on
  // top for the next entry.
  lua_rawset(L, -3);
  lua_pushstring(L, "unload");
  PushBoundClosure(L, "unload", 0, LuaPackageUnload);
  lua_rawset(L, -3);
  LuaSetGlobal(L, "package");
  DocumentGlobals(L, "package", kPackageDocs);
}
