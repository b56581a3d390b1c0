// The Lua methods of a connection, the same for every kind.
#include "framework/core/binding/lua_binding.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

namespace {

// For the script reference.
constexpr VLuaDoc kConnectionDocs[] = {
    {"GetCommonPoint", "(other: connection) -> zone point or nil",
     "The end point the two connections share."},
    {"IsPartOfConnection", "(point: zone point) -> boolean",
     "Whether the point is one of the connection's ends."},
    {"GetEndPoint", "(from: zone point) -> zone point or nil",
     "The other end of the connection, seen from one end."},
    {"GetDistance", "() -> number", "The connection's length."},
    {"IsEnabled", "() -> boolean",
     "The connection's enabled flag, which only the debug drawing reads."},
    {"SetEnabled", "(enabled: boolean) -> nothing",
     "Sets the enabled flag: a disabled connection is left out of the debug drawing, while paths "
     "use it either way (disable a point to keep walks off a way)."},
};

}  // namespace

// These closures are registered once for the base class and call the connection's own methods.
// Arguments that are not of the expected class reach those methods as null.
void ZonePointConnection::RegisterLuaMethods(VLuaMethodTable& methods) {
  const auto docs = methods.Document(kConnectionDocs);
  methods.AddRaw("GetCommonPoint", [this](lua_State* L) {
    // The shared pointer to the common point lives until the push is over, so the raw pointer
    // handed to PushObject stays valid.
    return zone_lua::PushObject(L, GetCommonPoint(ConnectionFromLua(L, 1)).get());
  });
  methods.AddRaw("IsPartOfConnection", [this](lua_State* L) {
    lua_pushboolean(L, IsPartOfConnection(ZonePoint::PointFromLua(L, 1)));
    return 1;
  });
  methods.AddRaw("GetEndPoint", [this](lua_State* L) {
    // The argument names the end to look from: on a connection between A and B, GetEndPoint(A)
    // answers B.
    return zone_lua::PushObject(L, GetEndPoint(ZonePoint::PointFromLua(L, 1)).get());
  });
  methods.AddRaw("GetDistance", [this](lua_State* L) {
    lua_pushnumber(L, GetDistance());
    return 1;
  });
  methods.AddRaw("IsEnabled", [this](lua_State* L) {
    lua_pushboolean(L, IsEnabled());
    return 1;
  });
  methods.AddRaw("SetEnabled", [this](lua_State* L) {
    // A left-out argument reads as false, so SetEnabled() hides the connection from the debug
    // drawing.
    SetEnabled(lua_toboolean(L, 1) != 0);
    return 0;
  });
}

// Gives null for a value that is no connection. Otherwise the pointer shares the existing
// ownership, so the connection must already be held by a shared pointer.
std::shared_ptr<ZonePointConnection> ZonePointConnection::ConnectionFromLua(lua_State* L,
                                                                            int index) {
  auto* connection = dynamic_cast<ZonePointConnection*>(ILuaMappable::FromLua(L, index));
  return connection ? connection->shared_from_this() : nullptr;
}
