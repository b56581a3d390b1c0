// The Lua methods of the pathing node.
#include "framework/core/binding/lua_binding.h"
#include "framework/zones/pathing_node.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"

namespace {

// For the script reference.
constexpr VLuaDoc kPathingNodeDocs[] = {
    {"QueueMovePoint",
     "(zone: string, point: string, [front: boolean]) or (point: string, [front: boolean]) -> "
     "boolean",
     "Queues a destination to walk to after the present one (first with front); false when no such "
     "point."},
    {"TravelTo", "(point: zone point, [direct: boolean]) -> boolean",
     "Walks the shortest path to the point (jumps there with direct or from nowhere); false for no "
     "point. Fires ontravel(node, from, to) as it sets out, onnode(node, point) for the path's "
     "last point (and for a point inside the path only when a frame's step ends exactly on it: a "
     "step past a point goes straight on), then ondestination(node, point)."},
    {"SetVelocity", "(speed: number) -> nothing",
     "Sets the walking speed, in pixels a millisecond."},
    {"PauseMovement", "(paused: boolean) -> nothing", "Stops or resumes the walk."},
};

}  // namespace

// Both base classes fill the table first, then this class adds its four methods. The closures are
// raw: they read their arguments from the Lua stack by position and return how many results they
// pushed.
void V2DPathingNode::RegisterLuaMethods(VLuaMethodTable& methods) {
  V2DNode::RegisterLuaMethods(methods);
  ILuaEventDispatcher::RegisterLuaMethods(methods);
  const auto docs = methods.Document(kPathingNodeDocs);
  methods.AddRaw("QueueMovePoint", [this](lua_State* L) {
    lua_pushboolean(L, QueueMovePoint(L));
    return 1;
  });
  methods.AddRaw("TravelTo", [this](lua_State* L) {
    // PointFromLua answers null for a value that is no zone point, and TravelTo then gets that
    // null. A left-out second argument reads as false, so the node walks.
    lua_pushboolean(L, TravelTo(ZonePoint::PointFromLua(L, 1), lua_toboolean(L, 2) != 0));
    return 1;
  });
  methods.AddRaw("SetVelocity", [this](lua_State* L) {
    SetVelocity(static_cast<float>(lua_tonumber(L, 1)));
    return 0;
  });
  methods.AddRaw("PauseMovement", [this](lua_State* L) {
    PauseMovement(lua_toboolean(L, 1) != 0);
    return 0;
  });
}

// The type of the second argument chooses the form. ("town", "gate", true) looks up gate within
// town and reads front at argument 3; ("gate", true) resolves gate alone and reads front at
// argument 2.
bool V2DPathingNode::QueueMovePoint(lua_State* L) {
  ZoneController* controller = ZoneController::Current();
  const int first = lua_type(L, 1);
  if (!controller || (first != LUA_TSTRING && first != LUA_TNUMBER)) return false;
  std::shared_ptr<ZonePoint> point;
  int frontArgument = 2;
  if (lua_type(L, 2) == LUA_TSTRING) {
    point = controller->FindPoint(zone_lua::TextAt(L, 1), zone_lua::TextAt(L, 2));
    frontArgument = 3;
  } else {
    point = controller->ResolvePoint(zone_lua::TextAt(L, 1));
  }
  // Only a real boolean counts as front. lua_toboolean alone would take any number or string there
  // as true, so ("gate", 0) would jump the queue.
  const bool front = lua_isboolean(L, frontArgument) && lua_toboolean(L, frontArgument) != 0;
  if (!point) return false;
  EnqueuePoint(point, front);
  return true;
}
