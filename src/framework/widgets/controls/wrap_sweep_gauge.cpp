// The Lua method of sweep gauges, after the gauge's: "SetSweepFill" (on).
#include "framework/core/binding/lua_binding.h"
#include "framework/widgets/controls/sweep_gauge.h"

namespace {

// For the script reference.
constexpr VLuaDoc kSweepGaugeDocs[] = {
    {"SetSweepFill", "(on: boolean) -> nothing",
     "Sets the dial's fill flag (read when the fan is built again)."},
};

}  // namespace

void VSweepGauge::RegisterLuaMethods(VLuaMethodTable& methods) {
  VSpriteGauge::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kSweepGaugeDocs);
  methods.AddRaw("SetSweepFill", [this](lua_State* L) {
    SetSweepFill(lua_toboolean(L, 1) != 0);
    return 0;
  });
}
