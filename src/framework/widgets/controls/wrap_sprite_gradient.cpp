// The Lua methods of gradients, after the UI sprite's: "SetConstants"
// (const1, const2), "SetFillModes" (hmode, vmode) and "RebuildGradient".
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_gradient.h"

void VSpriteGradient::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  methods.AddRaw("SetConstants", [this](lua_State* L) {
    SetConstants(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)));
    return 0;
  });
  methods.AddRaw("SetFillModes", [this](lua_State* L) {
    SetFillModes(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  methods.AddRaw("RebuildGradient", [this](lua_State*) {
    RebuildGradient();
    return 0;
  });
}
