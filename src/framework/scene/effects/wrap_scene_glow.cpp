// The Lua methods of the glow: SetOn, SetNormalGlow, SetHoverGlow, SetPulseGlow.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/nodes/scene_node.h"

namespace {

// For the script reference.
constexpr VLuaDoc kGlowDocs[] = {
    {"SetOn", "(on: boolean) -> nothing", "Glows up to the intensity, or down to nothing."},
    {"SetNormalGlow", "() -> nothing", "Makes the glow a steady one (SetOn switches it)."},
    {"SetHoverGlow", "(watched: node, pulse: boolean) -> nothing",
     "Glows (pulsing with pulse) while the pointer is over the watched node."},
    {"SetPulseGlow", "(count: integer) -> nothing", "Pulses count times (-1: without end)."},
};

}  // namespace

// The base class registers first, which puts id, Wait and CancelWait into the same method table as
// the glow's own methods.
void VSceneGlow::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSceneEffect::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kGlowDocs);
  methods.Bind("SetOn", this, &VSceneGlow::SetOn);
  methods.Bind("SetNormalGlow", this, &VSceneGlow::SetNormalGlow);
  // Reads its arguments from the stack by hand: FromLuaValue turns the first into a node, and
  // lua_toboolean gives false for a missing second one, so leaving out pulse means a glow without
  // pulsing. The closure returns 0 because it leaves no results.
  methods.AddRaw("SetHoverGlow", [this](lua_State* L) {
    SetHoverGlow(VSceneNode::FromLuaValue(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.Bind("SetPulseGlow", this, &VSceneGlow::SetPulseGlow);
}
