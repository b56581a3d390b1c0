// The Lua method of sweep gauges, after the gauge's: "SetSweepFill" (on).
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sweep_gauge.h"

void VSweepGauge::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteGauge::RegisterLuaMethods(methods);
  methods.AddRaw("SetSweepFill", [this](lua_State* L) {
    SetSweepFill(lua_toboolean(L, 1) != 0);
    return 0;
  });
}
