// The Lua methods of gradients, after the UI sprite's: "SetConstants"
// (const1, const2), "SetFillModes" (hmode, vmode) and "RebuildGradient".
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sprite_gradient.h"

namespace {

// For the script reference.
constexpr VLuaDoc kGradientDocs[] = {
    {"SetConstants", "(first: number, second: number) -> nothing",
     "Sets the colour components (0 to 1) that no axis drives, in order, and draws the gradient "
     "again."},
    {"SetFillModes", "(across: integer, down: integer) -> nothing",
     "What each axis drives: 0 nothing, 1 hue, 2 saturation, 3 lightness (HSL), 4 value; draws "
     "again."},
    {"RebuildGradient", "() -> nothing", "Draws the gradient again."},
};

}  // namespace

void VSpriteGradient::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kGradientDocs);
  // An argument that is missing or not a number reads as 0, so SetConstants(0.5) passes 0.5 and 0
  // and does not leave the second constant as it was.
  methods.AddRaw("SetConstants", [this](lua_State* L) {
    SetConstants(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)));
    return 0;
  });
  // The numbers go on as read, across first and then down, so what a number outside the documented
  // modes does is decided in SetFillModes.
  methods.AddRaw("SetFillModes", [this](lua_State* L) {
    SetFillModes(lua_binding::ReadInt(L, 1), lua_binding::ReadInt(L, 2));
    return 0;
  });
  // No argument is read, so the state stays unnamed, and the 0 returned means the script gets no
  // result.
  methods.AddRaw("RebuildGradient", [this](lua_State*) {
    RebuildGradient();
    return 0;
  });
}
