/*
 * Keeps the points of one zone, joins them with connections and clears their path-search state.
 * Points are held in a map by serial, which the loops over the zone use, and named points are also
 * filed by name for the lookups. Connections are not stored in the zone itself: they are handed to
 * a point and reached through it. Points must therefore be added, with their names set, before
 * ConnectPoints can find them.
 */
#include "framework/zones/zone.h"

#include "framework/core/binding/lua_table.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_point.h"
#include "framework/zones/zone_point_connection.h"

Zone::Zone() : mPointsByName(nullptr) {}

Zone::~Zone() { ClearPoints(); }

std::shared_ptr<Zone> Zone::Create() { return std::make_shared<Zone>(); }

void Zone::ReadDescription(const VLuaTable& description) {
  // The present name is the fallback, so a description without a name leaves it unchanged.
  mName = description.GetString("name", mName);
}

void Zone::DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state) {
  // Visited marks left by an earlier path search would make the loop skip points, so they are
  // cleared first. Drawing thereby discards the state of any search.
  ResetPathfinding();
  const Points points = mPoints;
  for (const auto& [serial, point] : points) {
    if (point->IsEnabled() && !point->IsVisited()) point->DrawDebug(colour, canvas, state, true);
  }
}

void Zone::AddPoint(const std::shared_ptr<ZonePoint>& point) {
  if (!point) return;
  // A point belongs to one zone at a time. Adding it again to its own zone takes it out and files
  // it afresh.
  if (const std::shared_ptr<Zone> old = point->GetZone()) old->RemovePoint(point);
  // The zone owns its points, so the point gets only a weak reference back; a strong one would
  // keep both alive forever.
  point->SetZone(weak_from_this());
  mPoints[point->GetSerial()] = point;
  if (!point->GetName().IsEmpty()) mPointsByName.Store(point->GetName(), point);
}

void Zone::RemovePoint(const std::shared_ptr<ZonePoint>& point) {
  if (!point || point->GetZone().get() != this) return;
  point->SetZone({});
  // The point may be held only here.
  const std::shared_ptr<ZonePoint> keep = point;
  mPoints.erase(point->GetSerial());
  // Only this point's own entry: another point filed under the same name
  // (or hash) stays findable.
  if (mPointsByName.Find(point->GetName()) == point) mPointsByName.Remove(point->GetName());
}

void Zone::ClearPoints() {
  mPointsByName.Clear();
  mPoints.clear();
}

void Zone::ClearConnections() {
  const Points points = mPoints;
  for (const auto& [serial, point] : points) point->ClearConnections();
}

std::shared_ptr<ZonePointConnection> Zone::ConnectPoints(const TString& name1, const TString& name2,
                                                         const TString& typeName) {
  const std::shared_ptr<ZonePoint> a = FindPointByName(name1);
  const std::shared_ptr<ZonePoint> b = FindPointByName(name2);
  if (!a || !b) return {};
  ZoneController* controller = ZoneController::Current();
  // Without a controller only the built-in connection types can be made. An unknown type gives
  // null, and nothing is joined.
  const std::shared_ptr<ZonePointConnection> connection =
      controller ? controller->CreateConnection(typeName)
                 : ZoneController::CreateBuiltInConnection(typeName);
  if (!connection) return {};
  connection->SetEnds(a, b);
  // The ends have to be set before the length is worked out from them.
  connection->UpdateLength();
  a->AddConnection(connection);
  return connection;
}

std::shared_ptr<ZonePoint> Zone::FindPointByName(const TString& name) const {
  return mPointsByName.Find(name);
}

void Zone::ResetPathfinding() {
  for (const auto& [serial, point] : mPoints) point->ResetPathState();
}

void Zone::EnablePoint(const TString& name, bool enabled) {
  if (const std::shared_ptr<ZonePoint> point = FindPointByName(name)) point->SetEnabled(enabled);
}

void Zone::EnableConnection(const TString& name1, const TString& name2, bool enabled) {
  const std::shared_ptr<ZonePoint> a = FindPointByName(name1);
  const std::shared_ptr<ZonePoint> b = FindPointByName(name2);
  if (a && b) a->SetConnectionEnabled(b, enabled);
}
