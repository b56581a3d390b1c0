// The Lua methods of a zone.
#include "framework/core/binding/lua_binding.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

void Zone::RegisterLuaMethods(VLuaMethodTable& methods) {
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
    for (const auto& [serial, point] : Points(mPoints)) {
      point->PushToLua(L);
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
    EnablePoint(TextAt(L, 1), lua_toboolean(L, 2) != 0);
    return 0;
  });
  methods.AddRaw("EnableConnection", [this](lua_State* L) {
    EnableConnection(TextAt(L, 1), TextAt(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
  });
  zone_lua::SetNameField(methods, mName);
}

std::shared_ptr<Zone> Zone::ZoneFromLua(lua_State* L, int index) {
  auto* zone = dynamic_cast<Zone*>(ILuaMappable::FromLua(L, index));
  return zone ? zone->shared_from_this() : nullptr;
}
