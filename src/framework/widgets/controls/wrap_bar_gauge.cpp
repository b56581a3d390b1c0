// The Lua methods of bar gauges, after the gauge's: "SetBarDirection"
// (horizontal, reverse) and "SetBarMargins" (left, top, right, bottom).
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/bar_gauge.h"

namespace {

// For the script reference.
constexpr VLuaDoc kBarGaugeDocs[] = {
    {"SetBarDirection", "(horizontal: boolean, reverse: boolean) -> nothing",
     "Fills the bar across (else up or down), from the far end with reverse."},
    {"SetBarMargins", "(left: number, top: number, right: number, bottom: number) -> nothing",
     "Sets the space between the box and the bar, in pixels."},
};

}  // namespace

void VBarGauge::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteGauge::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kBarGaugeDocs);
  methods.AddRaw("SetBarDirection", [this](lua_State* L) {
    SetBarDirection(lua_toboolean(L, 1) != 0, lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.AddRaw("SetBarMargins", [this](lua_State* L) {
    SetBarMargins(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                  static_cast<float>(lua_tonumber(L, 3)), static_cast<float>(lua_tonumber(L, 4)));
    return 0;
  });
}
