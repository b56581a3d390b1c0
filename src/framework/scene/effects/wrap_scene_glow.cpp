// The Lua methods of the glow: SetOn, SetNormalGlow, SetHoverGlow, SetPulseGlow.
#include "framework/core/lua_binding.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/nodes/scene_node.h"

namespace {

// The live node behind the proxy at `index`, or empty.
std::shared_ptr<VSceneNode> NodeAt(lua_State* L, int index) {
  auto* node = dynamic_cast<VSceneNode*>(ILuaMappable::FromLua(L, index));
  return node ? node->weak_from_this().lock() : nullptr;
}

}  // namespace

void VSceneGlow::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneEffect::RegisterLuaMethods(methods);
  methods.Bind("SetOn", this, &VSceneGlow::SetOn);
  methods.Bind("SetNormalGlow", this, &VSceneGlow::SetNormalGlow);
  methods.AddRaw("SetHoverGlow", [this](lua_State* L) {
    SetHoverGlow(NodeAt(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.Bind("SetPulseGlow", this, &VSceneGlow::SetPulseGlow);
}
