// The loadable Lua package "transform": the constant tables TRANSFORM_TYPE
// and INTERP_TYPE, defined again at every load.
#include "core/platform/script/lua_globals.h"
#include "framework/scene/effects/scene_transform.h"
#include "lua/lua.h"

namespace {

void SetIntegerField(lua_State* L, const char* name, int32_t value) {
  lua_pushstring(L, name);
  lua_pushnumber(L, value);
  lua_rawset(L, -3);
}

}  // namespace

int VSceneTransform::RegisterConstants(lua_State* L) {
  lua_newtable(L);
#define TRANSFORM_TYPE_FIELD(name, value) SetIntegerField(L, #name, value);
  TRANSFORM_TYPE_LIST(TRANSFORM_TYPE_FIELD)
#undef TRANSFORM_TYPE_FIELD
  LuaSetGlobal(L, "TRANSFORM_TYPE");
  lua_newtable(L);
#define INTERP_TYPE_FIELD(name, value) SetIntegerField(L, #name, value);
  INTERP_TYPE_LIST(INTERP_TYPE_FIELD)
#undef INTERP_TYPE_FIELD
  LuaSetGlobal(L, "INTERP_TYPE");
  return 0;
}
