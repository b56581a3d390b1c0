// The Lua methods of a zone.
#include "framework/core/binding/lua_binding.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

namespace {

// For the script reference.
constexpr VLuaDoc kZoneObjectDocs[] = {
    {"AddPoint", "(point: zone point) -> nothing", "Adds the point to the zone."},
    {"RemovePoint", "(point: zone point) -> nothing",
     "Takes the point and its connections out of the zone."},
    {"GetPoints", "() -> table", "The zone's points."},
    {"ClearPoints", "() -> nothing", "Removes every point of the zone."},
    {"ClearConnections", "() -> nothing", "Removes every connection of the zone."},
    {"ConnectPoints", "(a: string, b: string, type: string) -> connection or nil",
     "Joins the two named points with a connection of the type (\"ZonePointConnection\", ...)."},
    {"FindPointByName", "(name: string) -> zone point or nil", "The zone's point of that name."},
    {"ResetPathfinding", "() -> nothing", "Clears the path-search state of the zone's points."},
    {"EnablePoint", "(name: string, enabled: boolean) -> nothing",
     "Lets paths reach and pass the named point, or not (a walk may still start from it)."},
    {"EnableConnection", "(a: string, b: string, enabled: boolean) -> nothing",
     "Sets the enabled flag of the connection between the two named points; it decides only "
     "whether the debug drawing shows the connection: paths use it either way (disable a point "
     "to keep walks off a way)."},
    {"name", ": string", "The zone's name."},
};

}  // namespace

// The closures turn Lua arguments into names or shared pointers and leave the work to the Zone
// method of the same name. Names travel through TextAt, points through PointFromLua, which gives
// null for anything else.
void Zone::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kZoneObjectDocs);
  using zone_lua::TextAt;
  methods.AddRaw("AddPoint", [this](lua_State* L) {
    AddPoint(ZonePoint::PointFromLua(L, 1));
    return 0;
  });
  methods.AddRaw("RemovePoint", [this](lua_State* L) {
    RemovePoint(ZonePoint::PointFromLua(L, 1));
    return 0;
  });
  methods.AddRaw("GetPoints", [this](lua_State* L) {
    lua_newtable(L);
    int key = 0;
    // The loop walks a temporary copy of the map, which lives until the loop ends. Its shared
    // pointers keep the points alive, and a change to mPoints during a push cannot upset the
    // iteration.
    for (const auto& [serial, point] : Points(mPoints)) {
      point->PushToLua(L);
      // Keys count up from 1 so that the result is a plain Lua array: points with the serials 7
      // and 12 land at 1 and 2. lua_rawseti pops the pushed point, which leaves the table on top
      // again.
      lua_rawseti(L, -2, ++key);
    }
    return 1;
  });
  methods.AddRaw("ClearPoints", [this](lua_State*) {
    ClearPoints();
    return 0;
  });
  methods.AddRaw("ClearConnections", [this](lua_State*) {
    ClearConnections();
    return 0;
  });
  methods.AddRaw("ConnectPoints", [this](lua_State* L) {
    // The shared pointer returned by ConnectPoints is a temporary that lasts until PushObject has
    // returned, so the raw pointer is valid for the whole push. PushObject's answer serves as the
    // result count.
    return zone_lua::PushObject(L, ConnectPoints(TextAt(L, 1), TextAt(L, 2), TextAt(L, 3)).get());
  });
  methods.AddRaw("FindPointByName", [this](lua_State* L) {
    return zone_lua::PushObject(L, FindPointByName(TextAt(L, 1)).get());
  });
  methods.AddRaw("ResetPathfinding", [this](lua_State*) {
    ResetPathfinding();
    return 0;
  });
  methods.AddRaw("EnablePoint", [this](lua_State* L) {
    // A left-out flag reads as false, so EnablePoint("gate") disables the point.
    EnablePoint(TextAt(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.AddRaw("EnableConnection", [this](lua_State* L) {
    EnableConnection(TextAt(L, 1), TextAt(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
  });
  zone_lua::SetNameField(methods, mName);
}

// A null object and an object of another class both end as null through the dynamic_cast.
// shared_from_this joins the existing ownership, so the zone must already be held by a shared
// pointer, as Create makes it.
std::shared_ptr<Zone> Zone::ZoneFromLua(lua_State* L, int index) {
  auto* zone = dynamic_cast<Zone*>(ILuaMappable::FromLua(L, index));
  return zone ? zone->shared_from_this() : nullptr;
}
