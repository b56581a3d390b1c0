/*
 * Maintains a graph whose edges are shared: one connection object sits in the tables of both its
 * ends, so the methods that add or remove one write both sides together. These methods and the
 * walks call shared_from_this, so the point must already be owned by a shared pointer, as Create
 * arranges. DrawDebug and IsConnectedTo both set the visited mark and neither clears it, so the
 * marks have to be reset between one pass and the next.
 */
#include "framework/zones/zone_point.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "framework/core/binding/lua_table.h"
#include "framework/zones/zone.h"
#include "framework/zones/zone_debug_canvas.h"
#include "framework/zones/zone_point_connection.h"

namespace {

// Serials follow the order in which points are made, across all zones.
uint32_t gNextSerial = 0;

}  // namespace

// The first point gets serial 0. The virtual call made here runs ZonePoint's own ResetPathState,
// even when a derived point is being built.
ZonePoint::ZonePoint() : mSerial(gNextSerial++) { ResetPathState(); }

ZonePoint::~ZonePoint() = default;

std::shared_ptr<ZonePoint> ZonePoint::Create() { return std::make_shared<ZonePoint>(); }

void ZonePoint::ReadDescription(const VLuaTable& description) {
  mName = description.GetString("name", mName);
  mEnabled = description.GetBool("enabled", mEnabled);
  mPosition.x = description.GetFloat("x", mPosition.x);
  mPosition.y = description.GetFloat("y", mPosition.y);
}

void ZonePoint::ResetPathState() {
  mMarks.Reset();
  mPredecessor.reset();
  mPredecessorRaw = nullptr;
}

void ZonePoint::DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state,
                          bool withConnections) {
  // Set before the connections are looked at: a connection is drawn from whichever end comes
  // first, and the other end then finds this point visited and skips it. A connection from the
  // point to itself is not drawn.
  mMarks.visited = true;
  // Truncation goes towards zero: x = 10.7 gives a square from 5 to 15, x = -3.9 one from -8 to 2.
  const int32_t x = static_cast<int32_t>(std::trunc(mPosition.x));
  const int32_t y = static_cast<int32_t>(std::trunc(mPosition.y));
  canvas.FillRect(TRect{x - 5, y - 5, x + 5, y + 5}, colour, state);
  if (!withConnections) return;
  const std::shared_ptr<ZonePoint> self = shared_from_this();
  // Drawing may not change the table, but a snapshot costs little here.
  const Connections connections = mConnections;
  for (const auto& [serial, connection] : connections) {
    if (!connection->IsEnabled()) continue;
    const std::shared_ptr<ZonePoint> far = connection->GetEndPoint(self);
    if (far && !far->IsVisited()) connection->DrawDebug(colour, canvas, state);
  }
}

void ZonePoint::ClearConnections() {
  const std::shared_ptr<ZonePoint> self = shared_from_this();
  for (const auto& [serial, connection] : mConnections) {
    // A point connected to itself is left out here, since erasing from its own table would
    // invalidate the iterator of this loop; the clear below removes that entry too. An end that is
    // gone comes back as null and has no table to tidy.
    if (const std::shared_ptr<ZonePoint> far = connection->GetEndPoint(self); far && far != self)
      far->mConnections.erase(mSerial);
  }
  mConnections.clear();
}

// Both ends must be set and alive beforehand, otherwise nothing is stored. As the key is the
// neighbour's serial, a table holds one connection per neighbour, and a new one replaces the old
// one in both tables.
void ZonePoint::AddConnection(const std::shared_ptr<ZonePointConnection>& connection) {
  if (!connection) return;
  const std::shared_ptr<ZonePoint> self = shared_from_this();
  if (!connection->IsPartOfConnection(self)) return;
  const std::shared_ptr<ZonePoint> far = connection->GetEndPoint(self);
  if (!far) return;
  far->mConnections[mSerial] = connection;
  mConnections[far->mSerial] = connection;
}

void ZonePoint::ConnectTo(const std::shared_ptr<ZonePoint>& point, const TString& easing) {
  if (!point) return;
  const std::shared_ptr<ZonePointConnection> connection =
      ZonePointConnection::CreateBetween(shared_from_this(), point, easing);
  mConnections[point->mSerial] = connection;
  point->mConnections[mSerial] = connection;
}

void ZonePoint::RemoveConnection(const std::shared_ptr<ZonePointConnection>& connection) {
  if (!connection) return;
  const std::shared_ptr<ZonePoint> self = shared_from_this();
  if (!connection->IsPartOfConnection(self)) return;
  const std::shared_ptr<ZonePoint> far = connection->GetEndPoint(self);
  if (!far) return;
  const uint32_t farSerial = far->mSerial;
  far->mConnections.erase(mSerial);
  mConnections.erase(farSerial);
}

void ZonePoint::DisconnectFrom(const std::shared_ptr<ZonePoint>& point) {
  if (!point) return;
  const auto it = mConnections.find(point->mSerial);
  if (it == mConnections.end()) return;
  // The entry may hold the last reference to its connection.
  const std::shared_ptr<ZonePointConnection> connection = it->second;
  if (const std::shared_ptr<ZonePoint> far = connection->GetEndPoint(shared_from_this()))
    far->mConnections.erase(mSerial);
  mConnections.erase(point->mSerial);
}

void ZonePoint::SetConnectionEnabled(const std::shared_ptr<ZonePoint>& point, bool enabled) {
  if (!point) return;
  const auto it = mConnections.find(point->mSerial);
  // Both tables hold the same object, so the flag changes for the neighbour as well.
  if (it != mConnections.end()) it->second->SetEnabled(enabled);
}

std::shared_ptr<ZonePointConnection> ZonePoint::GetConnectionToPoint(
    const std::shared_ptr<ZonePoint>& point) const {
  if (!point) return {};
  const auto it = mConnections.find(point->mSerial);
  return it == mConnections.end() ? nullptr : it->second;
}

void ZonePoint::SetPosition(float x, float y) {
  mPosition = TVec2{x, y};
  // All are marked before any is measured, so that a connection found under two keys is measured
  // once: the first visit clears the mark and the second skips it.
  for (const auto& [serial, connection] : mConnections) connection->SetLengthDirty(true);
  for (const auto& [serial, connection] : mConnections) {
    if (!connection->IsLengthDirty()) continue;
    connection->SetLengthDirty(false);
    connection->UpdateLength();
  }
}

bool ZonePoint::IsConnectedTo(const std::shared_ptr<ZonePoint>& target) {
  if (!target) return false;
  // A depth-first walk with a stack of its own, so that a long chain of
  // points cannot exhaust the call stack; neighbours are taken in the
  // order of their serials, as a recursive walk would take them.
  std::vector<std::shared_ptr<ZonePoint>> stack{shared_from_this()};
  while (!stack.empty()) {
    const std::shared_ptr<ZonePoint> point = std::move(stack.back());
    stack.pop_back();
    // Tested before the visited mark, so a target that was already marked is still found, and a
    // point always reaches itself.
    if (point == target) return true;
    // A point can be pushed by several neighbours before it is first taken, so the later copies
    // are dropped here.
    if (point->mMarks.visited) continue;
    point->mMarks.visited = true;
    const size_t mark = stack.size();
    for (const auto& [serial, connection] : point->mConnections) {
      std::shared_ptr<ZonePoint> far = connection->GetEndPoint(point);
      if (far && (far == target || !far->mMarks.visited)) stack.push_back(std::move(far));
    }
    // The stack gives back the last entry first. Neighbours 3 and 7 are pushed in that order and
    // turned to 7, 3, so that 3 is taken next; entries below the mark keep their places.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return false;
}
