// The Lua package "zone", the declaration globals ("MakeZones" and the
// makers behind the declaration functions) and the declaration functions
// named after the registered types.
#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_lua.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

namespace {

// WithdrawGlobals clears exactly these names, so the list must hold each global that
// PublishGlobals sets; a maker missing here would stay callable from scripts afterwards.
constexpr const char* kMakerGlobals[] = {"MakeZones", "Lua_MakeZone", "Lua_MakeZonePoint",
                                         "Lua_MakeZonePointConnection"};

// MakeZones{ ... }: runs every declaration at a number key of the table
// (each protected: one that fails is said and left out), and those of its
// "parent". The faults of the table are said when it has run.
int MakeZones(lua_State* L) {
  // Cuts the stack to one slot: further arguments are dropped, and a missing one becomes nil,
  // which the table test below turns away.
  lua_settop(L, 1);
  ZoneController* controller = ZoneController::Current();
  if (!lua_istable(L, 1) || controller == nullptr) return 0;
  ZoneController::FaultScope scope(*controller);
  ZoneController::RunDeclarationTable(L, *controller);
  return 0;
}

// The deferred declaration: calls the maker global (upvalue 2) with the
// type name (upvalue 1), the description (upvalue 3) and where the
// declaration was written (upvalues 4 and 5).
int RunDeclaration(lua_State* L) {
  // The maker is looked up by name when the declaration runs, not when it was written. A
  // declaration kept until after WithdrawGlobals therefore finds nil, and the call below raises a
  // Lua error.
  LuaGetGlobal(L, {lua_tostring(L, lua_upvalueindex(2)), lua_strlen(L, lua_upvalueindex(2))});
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, lua_upvalueindex(3));
  lua_pushvalue(L, lua_upvalueindex(4));
  lua_pushvalue(L, lua_upvalueindex(5));
  // The four arguments are type name, description, source and line, in the order they were pushed.
  // The call is unprotected, so an error in the maker passes up to whoever runs this closure.
  lua_call(L, 4, 0);
  return 0;
}

// The declaration function of a type, T(t): answers the deferred
// declaration of t, which remembers the source and line of the call so
// that a fault found when it runs can name them. The type and maker names
// travel as Lua values, never as program text.
int MakeDeclaration(lua_State* L) {
  lua_Debug caller;
  const bool known = lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "Sl", &caller) != 0;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, lua_upvalueindex(2));
  // The description is held by reference, not copied, so changes the script makes to the table
  // before the declaration runs are still seen.
  lua_pushvalue(L, 1);
  lua_pushstring(L, known ? caller.short_src : "");
  lua_pushnumber(L, known ? caller.currentline : 0);
  // The five values pushed above become upvalues 1 to 5 in push order. RunDeclaration reads them
  // by number, so a change of order or count has to be made in both functions.
  lua_pushcclosure(L, RunDeclaration, 5);
  return 1;
}

// For the script reference.
constexpr VLuaDoc kZoneGlobalDocs[] = {
    {"MakeZones", "(declarations: table) -> nothing",
     "Runs the zone declarations the table holds (Zone{...}); one that fails is named with its "
     "file "
     "and line and left out."},
    {"Lua_MakeZone", "(type: string, description: table) -> nothing",
     "Makes and registers a zone and runs its declarations; what Zone{...} calls."},
    {"Lua_MakeZonePoint", "(type: string, description: table) -> nothing",
     "Makes a point into the zone being declared; what ZonePoint{...} calls."},
    {"Lua_MakeZonePointConnection", "(type: string, description: table) -> nothing",
     "Makes a connection between two named points; what the connection declarations call."},
};

// Nothing at compile time ties an entry to its closure in ZoneController::RegisterLuaMethods, so a
// method that is added, renamed or given other arguments needs its entry changed by hand.
constexpr VLuaDoc kZoneDocs[] = {
    {"InitializeZones", "(file: string) -> nothing",
     "Runs a zone file (MakeZones{...}) in the main script."},
    {"ClearZones", "() -> nothing", "Forgets every zone."},
    {"ResetPathing", "() -> nothing", "Clears the path-search state of every zone's points."},
    {"EnablePoint", "(zone: string, point: string, enabled: boolean) -> nothing",
     "Lets paths reach and pass the named point of the named zone, or not (a walk may still "
     "start from it)."},
    {"FindZoneByName", "(name: string) -> zone or nil", "The registered zone of that name."},
    {"AddZone", "(name: string, type: string) -> zone or nil",
     "Makes a zone of a zone type (\"Zone\") and registers it under the name."},
    {"AddZonePoint",
     "(zone: string, name: string, position: point, type: string) -> zone point or nil",
     "Makes a point of a point type (\"ZonePoint\") at the position into the named zone."},
    {"CreateZone", "(type: string) -> zone or nil", "A new zone of the type, not registered."},
    {"CreatePoint", "(type: string) -> zone point or nil", "A new point of the type, in no zone."},
    {"CreateConnection", "(type: string) -> connection or nil",
     "A new connection of the type, joining nothing."},
    {"PointsAreConnected", "(a: zone point, b: zone point) -> boolean",
     "Whether connections lead from a to b within their zone, whether or not their points and "
     "connections are enabled (a walk may still find no path over enabled points)."},
    {"EnableDebug", "(on: boolean) -> nothing",
     "Draws the zones' points and connections over the game."},
    {"SetDebugOffset", "(x: number, y: number) -> nothing",
     "Moves the debug drawing of the zones."},
    {"GetZones", "() -> table", "Every registered zone."},
    {"FindPointByName", "(zone: string, [point: string]) -> zone point or nil",
     "The point of that name in the named zone; with one name, the first point of that name in any "
     "zone. Nothing when the first is no text."},
};

}  // namespace

// MakeZones is a plain C function that asks for the current controller at each call, while the
// three Lua_ makers are closures bound to this one controller through its Lua id. Without a Lua
// state nothing is published.
void ZoneController::PublishGlobals() {
  lua_State* L = mState;
  if (!L) return;
  // The proxy's id ties the bound makers to this controller.
  PushToLua(L);
  // Only the id was wanted from the push, so the proxy comes off again and the stack is as it was.
  lua_pop(L, 1);
  LuaSetGlobalFunction(L, "MakeZones", MakeZones);
  // The bound closure is left on top of the stack, where the LuaSetGlobal that follows takes it,
  // so the two calls have to stay paired.
  PushBoundClosure(L, "Lua_MakeZone", GetLuaId(), [this](lua_State* S) { return Lua_MakeZone(S); });
  LuaSetGlobal(L, "Lua_MakeZone");
  PushBoundClosure(L, "Lua_MakeZonePoint", GetLuaId(),
                   [this](lua_State* S) { return Lua_MakeZonePoint(S); });
  LuaSetGlobal(L, "Lua_MakeZonePoint");
  PushBoundClosure(L, "Lua_MakeZonePointConnection", GetLuaId(),
                   [this](lua_State* S) { return Lua_MakeZonePointConnection(S); });
  LuaSetGlobal(L, "Lua_MakeZonePointConnection");
  DocumentGlobals(L, "", kZoneGlobalDocs);
}

// Undoes PublishGlobals. The bound makers capture this controller, so scripts must no longer reach
// them by name once it withdraws. Assigning nil is how Lua removes a global.
void ZoneController::WithdrawGlobals() {
  lua_State* L = mState;
  if (!L) return;
  for (const char* name : kMakerGlobals) {
    lua_pushnil(L);
    LuaSetGlobal(L, name);
  }
  ILuaPackage::Unregister(L, TString());
}

// Sets a global named after the type that builds deferred declarations. With "Zone" and
// "Lua_MakeZone", the script's Zone{...} answers a closure that, when run, calls Lua_MakeZone with
// "Zone", the table, the source and the line. An empty type name or a missing state sets nothing.
void ZoneController::DefineLuaConstructor(const TString& typeName, const char* makerName) {
  lua_State* L = mState;
  if (!L || typeName.IsEmpty()) return;
  // The type name becomes upvalue 1 and the maker name upvalue 2, the order in which
  // MakeDeclaration hands them on to RunDeclaration.
  lua_pushlstring(L, typeName.CStr(), typeName.Length());
  lua_pushstring(L, makerName);
  lua_pushcclosure(L, MakeDeclaration, 2);
  LuaSetGlobal(L, {typeName.CStr(), typeName.Length()});
}

// Each closure unpacks its arguments by position and calls the controller method that does the
// work. Objects go back through PushObject, whose answer is the result count; lists are built as
// Lua arrays.
void ZoneController::RegisterLuaMethods(VLuaMethodTable& methods) {
  using zone_lua::PushObject;
  using zone_lua::TextAt;
  const auto docs = methods.Document(kZoneDocs);
  methods.AddRaw("InitializeZones", [this](lua_State* L) {
    InitializeZones(TextAt(L, 1));
    return 0;
  });
  methods.AddRaw("ClearZones", [this](lua_State*) {
    ClearZones();
    return 0;
  });
  methods.AddRaw("ResetPathing", [this](lua_State*) {
    ResetPathing();
    return 0;
  });
  methods.AddRaw("EnablePoint", [this](lua_State* L) {
    EnablePoint(TextAt(L, 1), TextAt(L, 2), lua_toboolean(L, 3) != 0);
    return 0;
  });
  methods.AddRaw("FindZoneByName", [this](lua_State* L) {
    return PushObject(L, FindZoneByName(TextAt(L, 1)).get());
  });
  methods.AddRaw("AddZone", [this](lua_State* L) {
    return PushObject(L, AddZone(TextAt(L, 1), TextAt(L, 2)).get());
  });
  methods.AddRaw("AddZonePoint", [this](lua_State* L) {
    // LuaPopVector2 takes its value from the top of the stack, so the position is copied there
    // first. The pop then removes only the copy, and arguments 1, 2 and 4 are still in place for
    // the reads below.
    lua_pushvalue(L, 3);
    const TVec2 position = LuaPopVector2(L, TVec2{});
    return PushObject(L, AddZonePoint(TextAt(L, 1), TextAt(L, 2), position, TextAt(L, 4)).get());
  });
  methods.AddRaw("CreateZone",
                 [this](lua_State* L) { return PushObject(L, CreateZone(TextAt(L, 1)).get()); });
  methods.AddRaw("CreatePoint",
                 [this](lua_State* L) { return PushObject(L, CreatePoint(TextAt(L, 1)).get()); });
  methods.AddRaw("CreateConnection", [this](lua_State* L) {
    return PushObject(L, CreateConnection(TextAt(L, 1)).get());
  });
  methods.AddRaw("PointsAreConnected", [this](lua_State* L) {
    // An argument that is no zone point arrives as null, so the controller method has to deal with
    // null on either side.
    lua_pushboolean(
        L, PointsAreConnected(ZonePoint::PointFromLua(L, 1), ZonePoint::PointFromLua(L, 2)));
    return 1;
  });
  methods.AddRaw("EnableDebug", [this](lua_State* L) {
    // A call without an argument reads as false and so turns the drawing off.
    EnableDebug(lua_toboolean(L, 1) != 0);
    return 0;
  });
  methods.AddRaw("SetDebugOffset", [this](lua_State* L) {
    SetDebugOffset(
        TVec2{static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2))});
    return 0;
  });
  methods.AddRaw("GetZones", [this](lua_State* L) {
    lua_newtable(L);
    int key = 0;
    for (const std::shared_ptr<Zone>& zone : GetZones()) {
      zone->PushToLua(L);
      // The first zone goes to key 1, as Lua arrays expect, and lua_rawseti pops it, so the table
      // is on top for the next round and for the return.
      lua_rawseti(L, -2, ++key);
    }
    return 1;
  });
  methods.AddRaw("FindPointByName", [this](lua_State* L) {
    // lua_isstring also accepts numbers, so a zone or point may be named by one. For nil, a
    // boolean or a table no result is returned, which a script reads as nil.
    if (!lua_isstring(L, 1)) return 0;
    // Two names search one zone, one name searches them all. Unlike in QueueMovePoint, a number as
    // second argument counts as a point name here: ("town", 3) looks in town.
    const std::shared_ptr<ZonePoint> point =
        lua_isstring(L, 2) ? FindPoint(TextAt(L, 1), TextAt(L, 2)) : ResolvePoint(TextAt(L, 1));
    if (!point) return 0;
    point->PushToLua(L);
    return 1;
  });
}
