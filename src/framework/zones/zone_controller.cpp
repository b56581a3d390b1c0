/*
 * Keeps the zones and the registry of their types, turns nested Lua declarations into zones,
 * points and connections, and runs path searches over the result. A maker called from Lua records
 * where it was written, makes its object from the registry and reads the description; a zone then
 * goes on the declaration stack while its nested makers run, and they work on the front of that
 * stack. Faults gather in one list while any FaultScope is open and are reported when the last one
 * closes. Searches keep their marks on the points themselves, so those are cleared before each
 * search.
 */
#include "framework/zones/zone_controller.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/zones/bezier_connection.h"
#include "framework/zones/catmull_rom_connection.h"
#include "framework/zones/path/shortest_path.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_debug_canvas.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"
#include "lua/lua.h"

namespace {

// Set by each constructor and cleared by a destructor only while it still names that very
// controller.
ZoneController* gCurrent = nullptr;

// No finite length exceeds this value, so a caller can compare answers for the shortest without a
// separate flag for failure.
constexpr float kNoPath = std::numeric_limits<float>::max();

}  // namespace

// The zone network as the shortest-path search sees it: points and
// connections by address, read without touching reference counts.
class ZoneController::SearchGraph {
 public:
  using Node = ZonePoint*;
  using Edge = ZonePointConnection*;

  zones::path::SearchMarks& Marks(Node node) { return node->Marks(); }
  void ResetNode(Node node) { node->ResetPathState(); }
  bool IsEnabled(Node node) { return node->IsEnabled(); }
  template <class Visit>
  void ForEachEdge(Node node, Visit&& visit) {
    // Every connection is passed on without a look here at its enabled state; IsEnabled above
    // speaks for points only.
    for (const auto& [serial, connection] : node->GetConnections())
      visit(connection->PeekEndPoint(node), connection->GetDistance());
  }
  void SetPredecessor(Node node, Node from) { node->SetPredecessorFrom(*from); }
  Node Predecessor(Node node) { return node->PeekPredecessor(); }
  Edge EdgeBetween(Node a, Node b) {
    // A point files its connections under the serial of the point at the other end, so one lookup
    // from a's side finds the edge.
    const auto it = a->GetConnections().find(b->GetSerial());
    return it == a->GetConnections().end() ? nullptr : it->second.get();
  }
  float Length(Edge edge) { return edge->GetDistance(); }
};

namespace {

// For the script reference: the declaration functions of the zone types.
constexpr VLuaDoc kZoneTypeDocs[] = {
    {"Zone", "(description: table) -> declaration: function",
     "Declares a zone among MakeZones' declarations: name, then its point and connection "
     "declarations."},
    {"ZonePoint", "(description: table) -> declaration: function",
     "Declares a point of the zone being declared: name, x, y, enabled."},
    {"ZonePointConnection", "(description: table) -> declaration: function",
     "Declares a straight path between two points: point1, point2 (names), enabled, interp (an "
     "easing curve)."},
    {"BezierConnection", "(description: table) -> declaration: function",
     "Declares a curved path between two points, as ZonePointConnection, bent toward the points "
     "named in control."},
    {"CatMullRomConnection", "(description: table) -> declaration: function",
     "Declares a smooth path between two points through the points named in curve, as "
     "ZonePointConnection."},
};

}  // namespace

ZoneController::ZoneController(lua_State* L) : ILuaPackage(L, "zone"), mState(L), mZones(nullptr) {
  gCurrent = this;
  PublishGlobals();
  // The built-in types go through the same public calls as types added later, so a later
  // registration under one of these names replaces the built-in entry.
  RegisterZoneType("Zone", &Zone::Create);
  RegisterPointType("ZonePoint", &ZonePoint::Create);
  RegisterConnectionType("ZonePointConnection", &ZonePointConnection::Create);
  RegisterConnectionType("BezierConnection", &BezierConnection::Create);
  RegisterConnectionType("CatMullRomConnection", &CatMullRomConnection::Create);
  DocumentGlobals(mState, "", kZoneTypeDocs);
  if (mState) ILuaPackage::Register(mState, TString());
}

ZoneController::~ZoneController() {
  // The zones go first, while Current() still answers this controller, and the globals are
  // withdrawn before the registry behind their makers is emptied.
  ClearZones();
  WithdrawGlobals();
  mDeclarationStack.clear();
  mTypeRegistry.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

ZoneController* ZoneController::Current() { return gCurrent; }

// All kinds share one map, so a name has a single registration. If "Gate" is registered as a point
// and then as a connection, only the connection is left and CreatePoint("Gate") answers empty. An
// empty name or a registration without a token is passed over silently.
void ZoneController::AddRegistration(const TString& name, const Registration& registration) {
  if (name.IsEmpty() || !registration.token) return;
  mTypeRegistry[name] = registration;
}

void ZoneController::RegisterZoneType(const TString& name, ZoneFactory factory) {
  if (!factory) return;
  // The token taken from the factory identifies the type it makes; AddZonePoint compares an
  // existing point with it.
  AddRegistration(name, {Kind::kZone, base::TypeToken::Of(factory), factory, nullptr, nullptr});
  DefineLuaConstructor(name, "Lua_MakeZone");
}

void ZoneController::RegisterPointType(const TString& name, PointFactory factory) {
  if (!factory) return;
  AddRegistration(name, {Kind::kPoint, base::TypeToken::Of(factory), nullptr, factory, nullptr});
  DefineLuaConstructor(name, "Lua_MakeZonePoint");
}

void ZoneController::RegisterConnectionType(const TString& name, ConnectionFactory factory) {
  if (!factory) return;
  AddRegistration(name,
                  {Kind::kConnection, base::TypeToken::Of(factory), nullptr, nullptr, factory});
  DefineLuaConstructor(name, "Lua_MakeZonePointConnection");
}

// A name registered for another kind counts as unknown. The answer points into the map: adding
// other types leaves it valid, but registering the same name again changes what it shows.
const ZoneController::Registration* ZoneController::FindRegistration(const TString& name,
                                                                     Kind kind) const {
  const auto it = mTypeRegistry.find(name);
  if (it == mTypeRegistry.end() || it->second.kind != kind) return nullptr;
  return &it->second;
}

std::shared_ptr<Zone> ZoneController::CreateZone(const TString& typeName) const {
  const Registration* registration = FindRegistration(typeName, Kind::kZone);
  return registration && registration->zone ? registration->zone() : nullptr;
}

std::shared_ptr<ZonePoint> ZoneController::CreatePoint(const TString& typeName) const {
  const Registration* registration = FindRegistration(typeName, Kind::kPoint);
  return registration && registration->point ? registration->point() : nullptr;
}

std::shared_ptr<ZonePointConnection> ZoneController::CreateConnection(
    const TString& typeName) const {
  const Registration* registration = FindRegistration(typeName, Kind::kConnection);
  return registration && registration->connection ? registration->connection() : nullptr;
}

// Goes past the registry, so a type registered over one of these names does not change what is
// made here.
std::shared_ptr<ZonePointConnection> ZoneController::CreateBuiltInConnection(
    const TString& typeName) {
  if (typeName == "ZonePointConnection") return ZonePointConnection::Create();
  if (typeName == "BezierConnection") return BezierConnection::Create();
  if (typeName == "CatMullRomConnection") return CatMullRomConnection::Create();
  return {};
}

std::shared_ptr<Zone> ZoneController::FindZoneByName(const TString& name) const {
  return mZones.Find(name);
}

// The new zone gets its name before it is stored, so the name it carries and the one it is filed
// under agree. With an unknown type nothing is stored.
std::shared_ptr<Zone> ZoneController::AddZone(const TString& name, const TString& typeName) {
  if (std::shared_ptr<Zone> zone = FindZoneByName(name)) return zone;
  std::shared_ptr<Zone> zone = CreateZone(typeName);
  if (!zone) return {};
  zone->SetName(name);
  mZones.Store(name, zone);
  return zone;
}

std::shared_ptr<ZonePoint> ZoneController::AddZonePoint(const TString& zoneName,
                                                        const TString& pointName,
                                                        const TVec2& position,
                                                        const TString& typeName) {
  const std::shared_ptr<Zone> zone = AddZone(zoneName, TString("Zone"));
  if (!zone) return {};
  if (std::shared_ptr<ZonePoint> existing = zone->FindPointByName(pointName)) {
    // Only a point of the wanted type is answered, and the given position is not applied to it. A
    // point of another type stays in the zone under its serial, while the new point made below
    // takes over the name.
    const Registration* registration = FindRegistration(typeName, Kind::kPoint);
    if (registration && existing->IsKindOf(registration->token)) return existing;
  }
  std::shared_ptr<ZonePoint> point = CreatePoint(typeName);
  if (!point) return {};
  point->SetName(pointName);
  point->PlaceAt(position);
  zone->AddPoint(point);
  return point;
}

void ZoneController::ClearZones() { mZones.Clear(); }

// The answer is a copy that shares ownership, so a caller may walk it while zones are added or
// cleared; DrawDebug does its walk this way.
std::vector<std::shared_ptr<Zone>> ZoneController::GetZones() const {
  std::vector<std::shared_ptr<Zone>> zones;
  for (const auto& [hash, entry] : mZones.Entries()) zones.push_back(entry.value);
  return zones;
}

void ZoneController::EnablePoint(const TString& zoneName, const TString& pointName, bool enabled) {
  if (const std::shared_ptr<ZonePoint> point = FindPoint(zoneName, pointName))
    point->SetEnabled(enabled);
}

std::shared_ptr<ZonePoint> ZoneController::FindPoint(const TString& zoneName,
                                                     const TString& pointName) const {
  const std::shared_ptr<Zone> zone = FindZoneByName(zoneName);
  return zone ? zone->FindPointByName(pointName) : nullptr;
}

std::shared_ptr<ZonePoint> ZoneController::ResolvePoint(const TString& pointName) const {
  // The front is the innermost zone being declared, and the outer ones are not tried. With zone B
  // declared inside zone A, a connection in B that names a point of A finds nothing.
  if (!mDeclarationStack.empty()) return mDeclarationStack.front()->FindPointByName(pointName);
  for (const auto& [hash, entry] : mZones.Entries()) {
    if (std::shared_ptr<ZonePoint> point = entry.value->FindPointByName(pointName)) return point;
  }
  return {};
}

bool ZoneController::PointsAreConnected(const std::shared_ptr<ZonePoint>& a,
                                        const std::shared_ptr<ZonePoint>& b) {
  if (!a || !b) return false;
  const std::shared_ptr<Zone> zone = a->GetZone();
  // Two points that both lack a zone would compare as equal, so the empty case is ruled out first.
  if (!zone || zone != b->GetZone()) return false;
  // Marks left by an earlier search would otherwise still be on the points when the walk starts.
  // One zone is enough here, as both points lie in it.
  zone->ResetPathfinding();
  return a->IsConnectedTo(b);
}

float ZoneController::FindPath(const std::shared_ptr<ZonePoint>& start,
                               const std::shared_ptr<ZonePoint>& target, Path& path) {
  if (!start || !target) return kNoPath;
  // This answer comes before path.clear(), so a caller that reuses its list still finds the old
  // connections in it and must go by the length of 0.
  if (start == target) return 0.0f;
  ResetPathing();
  path.clear();
  if (start->GetZone() != target->GetZone()) return kNoPath;
  SearchGraph graph;
  zones::path::ShortestPathSearch<SearchGraph> search(graph);
  // The search is not told the target: it works outward from start and leaves its results on the
  // points, from which ReadPath then picks the way to target.
  const size_t reached = search.Expand(start.get());
  std::vector<ZonePointConnection*> edges;
  const float total = search.ReadPath(start.get(), target.get(), reached, edges);
  path.reserve(edges.size());
  // The search works with plain pointers; the list handed out shares ownership, so its connections
  // stay alive even if their zone is cleared afterwards.
  for (ZonePointConnection* edge : edges) path.push_back(edge->SharedFromThis());
  // Start and target differ at this point, so a real path holds at least one connection and an
  // empty list can only mean that none was found.
  return path.empty() ? kNoPath : total;
}

void ZoneController::ResetPathing() {
  for (const auto& [hash, entry] : mZones.Entries()) entry.value->ResetPathfinding();
}

void ZoneController::DrawDebug(const TColorF& tint, IZoneDebugCanvas& canvas) {
  // Only a block opened here is closed below; a block the caller already had open is left open for
  // it. When Begin2d answers false there is nothing to close either.
  const bool opened = !canvas.IsIn2d() && canvas.Begin2d();
  if (mDebugEnabled) {
    VDrawSpec state;
    state.BuildMatrix(mDebugOffset, TVec2{1.0f, 1.0f}, 0.0f);
    for (const std::shared_ptr<Zone>& zone : GetZones()) zone->DrawDebug(tint, canvas, state);
  }
  if (opened) canvas.End2d();
}

void ZoneController::DrawDebugPath(const Path& path, const TColorF& colour,
                                   IZoneDebugCanvas& canvas, const VDrawSpec& state) {
  if (path.empty()) return;
  // Finds the point the path starts from, which the list does not hold. For connections A-B and
  // B-C the common point is B, and the other end of A-B is A. A single connection has no neighbour
  // to show its direction, so GetEndPoint(nullptr) decides.
  std::shared_ptr<ZonePoint> current = path.size() >= 2
                                           ? path[0]->GetEndPoint(path[0]->GetCommonPoint(path[1]))
                                           : path[0]->GetEndPoint(nullptr);
  if (!current) return;
  current->DrawDebug(colour, canvas, state, false);
  for (const std::shared_ptr<ZonePointConnection>& connection : path) {
    // The point just reached selects the far end of the next connection: from A over A-B comes B,
    // then from B over B-C comes C. This works only while the connections are in travel order.
    std::shared_ptr<ZonePoint> next = connection->GetEndPoint(current);
    connection->DrawDebug(colour, canvas, state);
    if (next) next->DrawDebug(colour, canvas, state, false);
    current = std::move(next);
  }
}

namespace {

// Takes a declared zone off the declaration stack however its nested
// declarations end.
class DeclarationFrame {
 public:
  DeclarationFrame(std::list<std::shared_ptr<Zone>>& stack, std::shared_ptr<Zone> zone)
      : mStack(stack) {
    mStack.push_front(std::move(zone));
  }
  // Frames are locals of nested maker calls and end in reverse order, so the front is the zone
  // this frame pushed. Anything else that pushes onto the stack must take its entry off before the
  // frame ends.
  ~DeclarationFrame() { mStack.pop_front(); }
  DeclarationFrame(const DeclarationFrame&) = delete;
  DeclarationFrame& operator=(const DeclarationFrame&) = delete;

 private:
  std::list<std::shared_ptr<Zone>>& mStack;
};

// The type name and the description table of a maker call, when the
// arguments have those types.
bool ReadDeclaration(lua_State* L, TString& typeName, std::shared_ptr<VLuaTable>& description) {
  const int type = lua_type(L, 1);
  if ((type != LUA_TSTRING && type != LUA_TNUMBER) || !lua_istable(L, 2)) return false;
  // lua_tostring turns a number into a string in its stack slot, so it is given a copy and
  // argument 1 keeps its type.
  lua_pushvalue(L, 1);
  typeName = TString::FromBytes(lua_tostring(L, -1), lua_strlen(L, -1));
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  description = VLuaTable::FromStack(L);
  return true;
}

// Runs the declarations at the number keys of the description, then those
// of the tables it inherits from ("parent", and so on).
void RunNestedDeclarations(ZoneController& controller, const std::shared_ptr<VLuaTable>& description) {
  // The count bounds the walk, so tables that inherit from each other in a ring cannot keep it
  // going for ever.
  int links = 0;
  for (const VLuaTable* table = description.get(); table && links < VLuaTable::kMaxParentDepth;
       ++links) {
    lua_State* L = table->GetState();
    if (L && table->IsTable() && table->Push(L)) {
      ZoneController::RunDeclarationTable(L, controller);
      lua_pop(L, 1);
    }
    table = table->GetParent().get();
  }
}

// The first line of a Lua error message (the traceback after it is left).
TString FirstLine(const TString& message) {
  // The index of the line break is also the length of the text before it: in "a.lua:3: bad\nstack
  // traceback: ..." it is 12, the length of "a.lua:3: bad". A message without a break is answered
  // whole.
  const int end = message.FindChar('\n');
  return end < 0 ? message : message.Substr(0, static_cast<unsigned>(end));
}

}  // namespace

// Sets the place of the declaration being read from a maker's arguments 3
// and 4, and puts the outer one back when the maker returns. A maker called
// by a script without them (Lua_MakeZonePoint("ZonePoint", {...})) takes
// the place of that call.
class DeclarationSiteScope {
 public:
  DeclarationSiteScope(ZoneController& controller, lua_State* L)
      : mController(controller), mOuter(controller.mSite) {
    if (lua_type(L, 3) == LUA_TSTRING) {
      controller.mSite.source = controller.FileOfChunk(LuaToText(L, 3));
      if (lua_type(L, 4) == LUA_TNUMBER) controller.mSite.line = lua_binding::ReadInt(L, 4);
      return;
    }
    lua_Debug caller;
    // Level 0 is the running maker and level 1 its caller. A caller that is not Lua code has no
    // current line (-1), and the outer declaration's place then stays in force.
    if (lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "Sl", &caller) != 0 &&
        caller.currentline > 0) {
      controller.mSite.source = controller.FileOfChunk(TString(caller.short_src));
      controller.mSite.line = caller.currentline;
    }
  }
  ~DeclarationSiteScope() { mController.mSite = mOuter; }
  DeclarationSiteScope(const DeclarationSiteScope&) = delete;
  DeclarationSiteScope& operator=(const DeclarationSiteScope&) = delete;

 private:
  ZoneController& mController;
  ZoneController::DeclarationSite mOuter;
};

// Scopes are only counted, not listed: a zone file run from within another takes the count from 1
// to 2 and back to 1, and the report waits until it reaches 0.
ZoneController::FaultScope::FaultScope(ZoneController& controller) : mController(controller) {
  ++mController.mFaultScopes;
}

ZoneController::FaultScope::~FaultScope() {
  if (--mController.mFaultScopes > 0) return;
  // Each fault on standard error and in the log, once.
  mController.mReportedFaults += static_cast<int>(mController.mFaults.Report());
}

void ZoneController::AddFault(const ContentError& fault) {
  // A scope of its own lets a fault raised outside any run be said at once, as the count goes 0,
  // 1, 0. Within a run it goes 1, 2, 1 and the fault waits with the others.
  FaultScope scope(*this);
  mFaults.Add(fault);
}

void ZoneController::ReportDeclarationFault(const TString& reason) {
  ContentError fault = mSite.source.IsEmpty() ? ContentError{"zone declaration", 0, 0, reason}
                                              : ContentError{mSite.source, mSite.line, 0, reason};
  // The names a fault holds tell it from the others of its line, digits and
  // all ('p1' and 'p2' are two points): its text is its subject.
  fault.subject = reason;
  AddFault(fault);
}

void ZoneController::ReportDeclarationWarning(const TString& reason) {
  ContentError warning{mSite.source.IsEmpty() ? TString("zone declaration") : mSite.source,
                       mSite.source.IsEmpty() ? 0 : mSite.line, 0, reason,
                       ContentSeverity::kWarning};
  // As in AddFault, the scope makes a warning given outside any run come out at once.
  FaultScope scope(*this);
  mFaults.AddApart(warning);
}

void ZoneController::RunDeclarationTable(lua_State* L, ZoneController& controller) {
  LuaRunTableFunctions(L, [&controller](const TString& error) {
    // A declaration that failed is left out; the others are kept.
    controller.AddLuaFault(error, controller.mSite.source);
  });
}

// The message is cut to its first line before it is parsed. The parsed place may carry Lua's chunk
// name, so it is put through FileOfChunk to give the same file name as faults reported by the
// makers.
void ZoneController::AddLuaFault(const TString& error, const TString& file) {
  ContentError fault = ParseLuaError(FirstLine(error), file);
  fault.file = FileOfChunk(fault.file);
  AddFault(fault);
}

bool ZoneController::InitializeZones(const TString& file) {
  lua_State* L = mState;
  if (!L) return false;
  FaultScope scope(*this);
  // Run as every script file is, under its path as the chunk name, the
  // failure logged as "Runscript Error: ..."; the report names the file.
  TString error;
  // The file is listed before it runs, because makers and error messages look it up through
  // FileOfChunk. It is taken off only after AddLuaFault below, which needs the entry too.
  mRunningFiles.push_back(file);
  const bool ran = LuaRunScriptFile(L, file, &error);
  // Only the text of the message tells a file that cannot be opened from one whose Lua fails, so
  // this wording must stay equal to what LuaRunScriptFile writes.
  if (!ran && error == TString::Format("Failed to open script file: %s", file.CStr())) {
    AddFault(ContentError{file, 0, 0, "the zone file cannot be opened"});
  } else if (!ran) {
    AddLuaFault(error, file);
  }
  mRunningFiles.pop_back();
  return ran;
}

// While "zones/a.lua" runs, the chunk [string "zones/a.lua"] gives back "zones/a.lua". A chunk
// that matches no running file is answered unchanged, so a plain path may be passed in as well.
TString ZoneController::FileOfChunk(const TString& chunk) const {
  for (const TString& file : mRunningFiles)
    if (chunk == TString::Format("[string \"%s\"]", file.CStr())) return file;
  return chunk;
}

int ZoneController::Lua_MakeZone(lua_State* L) {
  // Comes before anything that can report, so that each fault below carries this declaration's
  // file and line.
  DeclarationSiteScope site(*this, L);
  TString typeName;
  std::shared_ptr<VLuaTable> description;
  if (!ReadDeclaration(L, typeName, description)) return 0;
  const std::shared_ptr<Zone> zone = CreateZone(typeName);
  if (!zone) return 0;
  zone->ReadDescription(*description);
  if (zone->GetName().IsEmpty()) ReportDeclarationFault(TString::Format("%s has no name", typeName.CStr()));
  // Stored before its contents are read, so code run by the nested declarations can already find
  // the zone by name. A zone without a name is reported but still stored, under the empty name.
  mZones.Store(zone->GetName(), zone);
  // From here until the return, nested points are added to this zone and nested connections look
  // up their points in it.
  DeclarationFrame frame(mDeclarationStack, zone);
  RunNestedDeclarations(*this, description);
  return 0;
}

int ZoneController::Lua_MakeZonePoint(lua_State* L) {
  DeclarationSiteScope site(*this, L);
  TString typeName;
  std::shared_ptr<VLuaTable> description;
  if (!ReadDeclaration(L, typeName, description)) return 0;
  if (mDeclarationStack.empty()) {
    ReportDeclarationFault(TString::Format("%s '%s' is not inside a Zone; it is left out", typeName.CStr(),
                                           description->GetString("name", TString("")).CStr()));
    return 0;
  }
  const std::shared_ptr<ZonePoint> point = CreatePoint(typeName);
  if (!point) return 0;
  point->ReadDescription(*description);
  // A reference is enough: the list entry stays in place until the frame of the enclosing zone
  // ends, which is after this call returns.
  const std::shared_ptr<Zone>& zone = mDeclarationStack.front();
  // The lookup has to come before AddPoint; afterwards the name would find the new point itself
  // and every named point would count as a second one. Both cases are only reported, and the point
  // is added all the same.
  if (point->GetName().IsEmpty()) {
    ReportDeclarationFault(TString::Format("%s in zone '%s' has no name; nothing can reach it",
                                           typeName.CStr(), zone->GetName().CStr()));
  } else if (zone->FindPointByName(point->GetName())) {
    ReportDeclarationFault(TString::Format("zone '%s' has a second point named '%s'; the name now finds this one",
                                           zone->GetName().CStr(), point->GetName().CStr()));
  }
  zone->AddPoint(point);
  return 0;
}

int ZoneController::Lua_MakeZonePointConnection(lua_State* L) {
  DeclarationSiteScope site(*this, L);
  TString typeName;
  std::shared_ptr<VLuaTable> description;
  if (!ReadDeclaration(L, typeName, description)) return 0;
  const std::shared_ptr<ZonePointConnection> connection = CreateConnection(typeName);
  if (!connection) return 0;
  const TString zoneName = mDeclarationStack.empty() ? TString("any zone") :
                           TString::Format("zone '%s'", mDeclarationStack.front()->GetName().CStr());
  // Every point it names must be there; a missing end leaves the connection out.
  for (const char* end : {"point1", "point2"}) {
    // Only points declared so far can be found. In Zone{ ZonePointConnection{ point1 = "a", ... },
    // ZonePoint{ name = "a" } } the connection runs first and "a" is reported as missing, so
    // points belong before the connections that name them.
    const TString name = description->GetString(end, TString(""));
    if (!ResolvePoint(name))
      ReportDeclarationFault(TString::Format("%s names no point '%s' of %s (%s); it is left out", typeName.CStr(),
                                             name.CStr(), zoneName.CStr(), end));
  }
  for (const char* shape : {"control", "curve"}) {
    const std::shared_ptr<VLuaTable> points = description->GetTable(shape, false);
    // Lua lists count from 1, and the reported number is that position: for control = { "a", "b" }
    // with "b" unknown the fault says "control 2". A description without the field gives no table,
    // and the loop does not run.
    for (int i = 1; points && i <= points->GetCount(); ++i) {
      const TString name = points->GetStringAt(i, TString(""));
      if (!ResolvePoint(name))
        ReportDeclarationFault(TString::Format("%s names no point '%s' of %s (%s %d); the curve goes without it",
                                               typeName.CStr(), name.CStr(), zoneName.CStr(), shape, i));
    }
  }
  // The loops above only report; the connection reads its ends from the description itself.
  // Nothing here stores it, so it outlives this call only if a share of it is taken while the
  // description is read.
  connection->ReadDescription(*description);
  return 0;
}
