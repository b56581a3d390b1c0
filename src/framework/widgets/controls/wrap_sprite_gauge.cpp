// The Lua methods of gauges, after the UI sprite's: "SetPos" (value, ms
// [, easing]) and "GetPos". They call the virtual operations.
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/nodes/script_place.h"
#include "framework/widgets/controls/sprite_gauge.h"

namespace {

// For the script reference.
constexpr VLuaDoc kGaugeDocs[] = {
    {"SetPos", "(value: number, ms: number, [easing: string]) -> nothing",
     "Moves the gauge to the value (0 empty, 1 full) over ms with the easing curve (at once for "
     "0)."},
    {"GetPos", "() -> number", "The gauge's value now, mid-movement too."},
};

}  // namespace

void VSpriteGauge::RegisterLuaMethods(VLuaMethodTable& methods) {
  VUISprite::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kGaugeDocs);
  methods.AddRaw("SetPos", [this](lua_State* L) {
    const TString easing = lua_binding::ReadText(L, 3);
    WarnOfNoEasingCurve(L, "SetPos's easing", easing);
    SetPos(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)), easing);
    return 0;
  });
  methods.AddRaw("GetPos", [this](lua_State* L) {
    lua_pushnumber(L, GetPos());
    return 1;
  });
}
