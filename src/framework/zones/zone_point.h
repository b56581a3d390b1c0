#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/vec2.h"
#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/zones/path/search_marks.h"

class VLuaTable;
class Zone;
class ZonePointConnection;
class IZoneDebugCanvas;
class VDrawSpec;

// A named place of the zone network: a position, an enabled flag and its
// connections to neighbouring points, each held in the table under the
// neighbour's serial number (the same connection sits in both end points'
// tables). Serial numbers follow the order in which points are made, so
// every walk over a point's connections runs in the order its neighbours
// were made. The point refers to its zone and to its search predecessor
// weakly; it also carries the marks the shortest-path search, the
// reachability walk and the debug drawing leave in it. Main thread only.
class ZonePoint : public ILuaMappable, public std::enable_shared_from_this<ZonePoint> {
  DECLARE_ROOT_KIND_MADE_BY(ZonePoint, Create)

 public:
  using Connections = std::map<uint32_t, std::shared_ptr<ZonePointConnection>>;

  ZonePoint();
  ~ZonePoint() override;

  // A new point in no zone, with the next serial.
  static std::shared_ptr<ZonePoint> Create();
  std::shared_ptr<ZonePoint> SharedFromThis() { return shared_from_this(); }

  // "name", "enabled", "x" and "y"; absent keys leave the members as they are.
  virtual void ReadDescription(const VLuaTable& description);
  // Marks the point drawn and draws its square; with connections, also the
  // enabled connections to points not drawn yet in this pass.
  virtual void DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state,
                         bool withConnections);
  // The search marks and predecessor back to none.
  virtual void ResetPathState();

  // Connection tables (see the class comment).
  virtual void ClearConnections();
  virtual void AddConnection(const std::shared_ptr<ZonePointConnection>& connection);
  // A straight connection from this point to `point`, stored in both tables.
  virtual void ConnectTo(const std::shared_ptr<ZonePoint>& point, const TString& easing);
  virtual void RemoveConnection(const std::shared_ptr<ZonePointConnection>& connection);
  virtual void DisconnectFrom(const std::shared_ptr<ZonePoint>& point);
  virtual void SetConnectionEnabled(const std::shared_ptr<ZonePoint>& point, bool enabled);
  std::shared_ptr<ZonePointConnection> GetConnectionToPoint(
      const std::shared_ptr<ZonePoint>& point) const;
  const Connections& GetConnections() const { return mConnections; }

  // Moves the point and measures each of its connections once.
  virtual void SetPosition(float x, float y);
  const TVec2& GetPosition() const { return mPosition; }
  // Writes the position without measuring anything (the package's own
  // placing of a new point).
  void PlaceAt(const TVec2& position) { mPosition = position; }

  // Whether `target` can be reached over any connections, enabled or not.
  // It walks with the visited marks, which the caller clears first
  // (Zone::ResetPathfinding); they stay set afterwards.
  virtual bool IsConnectedTo(const std::shared_ptr<ZonePoint>& target);

  virtual void SetEnabled(bool enabled) { mEnabled = enabled; }
  virtual bool IsEnabled() const { return mEnabled; }

  uint32_t GetSerial() const { return mSerial; }
  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }
  std::shared_ptr<Zone> GetZone() const { return mZone.lock(); }
  // Only the zone sets and clears its points' zone.
  void SetZone(const std::weak_ptr<Zone>& zone) { mZone = zone; }
  bool HasZone() const { return !mZone.expired(); }

  // The search's marks and predecessor.
  zones::path::SearchMarks& Marks() { return mMarks; }
  const zones::path::SearchMarks& Marks() const { return mMarks; }
  bool IsVisited() const { return mMarks.visited; }
  void SetVisited(bool visited) { mMarks.visited = visited; }
  int32_t GetDistance() const { return mMarks.distance; }
  std::shared_ptr<ZonePoint> GetPredecessor() const { return mPredecessor.lock(); }
  void SetPredecessor(const std::shared_ptr<ZonePoint>& point) {
    mPredecessor = point;
    mPredecessorRaw = point.get();
  }
  // The predecessor without taking a reference, for the search: null when
  // there is none or it is gone.
  ZonePoint* PeekPredecessor() const { return mPredecessor.expired() ? nullptr : mPredecessorRaw; }
  void SetPredecessorFrom(ZonePoint& point) {
    mPredecessor = point.weak_from_this();
    mPredecessorRaw = &point;
  }

  // Lua: "GetPosition", "SetPosition", "IsEnabled", "SetEnabled",
  // "GetConnectionToPoint", and the field "name" (wrap_zone_point.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The point behind a Lua value, or empty.
  static std::shared_ptr<ZonePoint> PointFromLua(lua_State* L, int index);

 private:
  Connections mConnections;
  TVec2 mPosition;
  uint32_t mSerial;
  TString mName;
  std::weak_ptr<Zone> mZone;
  bool mEnabled = true;
  zones::path::SearchMarks mMarks;
  std::weak_ptr<ZonePoint> mPredecessor;
  ZonePoint* mPredecessorRaw = nullptr;
};
