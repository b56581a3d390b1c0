// The Lua methods of a zone point.
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

namespace {

// For the script reference.
constexpr VLuaDoc kZonePointDocs[] = {
    {"GetPosition", "() -> {x, y}", "The point's position."},
    {"SetPosition", "(x: number, y: number) -> nothing", "Moves the point."},
    {"IsEnabled", "() -> boolean", "Whether paths may reach and pass the point."},
    {"SetEnabled", "(enabled: boolean) -> nothing",
     "Lets paths reach and pass the point, or not (a walk may still start from it)."},
    {"GetConnectionToPoint", "(other: zone point) -> connection or nil",
     "The connection between this point and the other."},
    {"name", ": string", "The point's name."},
};

}  // namespace

// The closures work directly on this point. Its position leaves as a single value but comes in as
// two separate numbers, so the result of GetPosition cannot be handed straight to SetPosition.
void ZonePoint::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kZonePointDocs);
  methods.AddRaw("GetPosition", [this](lua_State* L) {
    LuaPushVector2(L, mPosition, true);
    return 1;
  });
  methods.AddRaw("SetPosition", [this](lua_State* L) {
    // lua_tonumber gives 0 for a missing or non-numeric argument, so SetPosition(5) moves the
    // point to (5, 0).
    SetPosition(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)));
    return 0;
  });
  methods.AddRaw("IsEnabled", [this](lua_State* L) {
    lua_pushboolean(L, IsEnabled());
    return 1;
  });
  methods.AddRaw("SetEnabled", [this](lua_State* L) {
    // A left-out argument reads as false and disables the point.
    SetEnabled(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("GetConnectionToPoint", [this](lua_State* L) {
    return zone_lua::PushObject(L, GetConnectionToPoint(PointFromLua(L, 1)).get());
  });
  zone_lua::SetNameField(methods, mName);
}

// Answers null when the value maps to no object or to one of another class, so callers must expect
// null. The result shares ownership with the existing holders, which requires that a shared
// pointer already owns the point.
std::shared_ptr<ZonePoint> ZonePoint::PointFromLua(lua_State* L, int index) {
  auto* point = dynamic_cast<ZonePoint*>(ILuaMappable::FromLua(L, index));
  return point ? point->shared_from_this() : nullptr;
}
