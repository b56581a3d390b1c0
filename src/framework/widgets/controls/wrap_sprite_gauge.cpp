// The Lua methods of gauges, after the UI sprite's: "SetPos" (value, ms
// [, easing]) and "GetPos". They call the virtual operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_gauge.h"

void VSpriteGauge::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  methods.AddRaw("SetPos", [this](lua_State* L) {
    SetPos(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
           lua_binding::ReadText(L, 3));
    return 0;
  });
  methods.AddRaw("GetPos", [this](lua_State* L) {
    lua_pushnumber(L, GetPos());
    return 1;
  });
}
