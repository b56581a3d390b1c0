/*
 * Small helpers that move names, objects and texts between the zone classes and the Lua stack.
 */
#include "framework/zones/zone_lua.h"

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/binding/lua_utilities.h"

namespace zone_lua {

void SetNameField(VLuaMethodTable& methods, const TString& name) {
  methods.NoteField("name");
  lua_State* L = methods.GetState();
  const int index = methods.GetTableIndex();
  // The two pushes below would shift a relative index, so it is made absolute: with 5 values on
  // the stack, -2 becomes 4. Pseudo-indices stay as they are.
  const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  lua_pushstring(L, "name");
  lua_pushlstring(L, name.CStr(), name.Length());
  lua_settable(L, table);
}

int PushObject(lua_State* L, ILuaMappable* object) {
  if (object) {
    object->PushToLua(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

TString TextAt(lua_State* L, int index) { return LuaToText(L, index); }

}  // namespace zone_lua
