// The Lua methods of the glow: SetOn, SetNormalGlow, SetHoverGlow, SetPulseGlow.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/nodes/scene_node.h"

void VSceneGlow::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneEffect::RegisterLuaMethods(methods);
  methods.Bind("SetOn", this, &VSceneGlow::SetOn);
  methods.Bind("SetNormalGlow", this, &VSceneGlow::SetNormalGlow);
  methods.AddRaw("SetHoverGlow", [this](lua_State* L) {
    SetHoverGlow(VSceneNode::FromLuaValue(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.Bind("SetPulseGlow", this, &VSceneGlow::SetPulseGlow);
}
