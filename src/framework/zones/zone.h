#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/math/color_f.h"
#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/hashed_name_table.h"
#include "framework/core/binding/lua_mappable.h"

class VLuaTable;
class ZonePoint;
class ZonePointConnection;
class IZoneDebugCanvas;
class VDrawSpec;

// A named set of zone points: by serial number (the order in which the
// points were made, which every walk over the zone follows) and by the
// hash of their names (at most one point per hash: a later point of the
// same name, or of a name with the same hash, takes the entry over). The
// zone owns its points; they refer back to it weakly. Main thread only.
class Zone : public ILuaMappable, public std::enable_shared_from_this<Zone> {
  DECLARE_ROOT_KIND_MADE_BY(Zone, Create)

 public:
  using Points = std::map<uint32_t, std::shared_ptr<ZonePoint>>;

  Zone();
  ~Zone() override;

  // A new zone with an empty name.
  static std::shared_ptr<Zone> Create();
  std::shared_ptr<Zone> SharedFromThis() { return shared_from_this(); }

  // "name".
  virtual void ReadDescription(const VLuaTable& description);
  // Clears the search marks, then draws every enabled point not drawn yet
  // in this pass, with its enabled connections.
  virtual void DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state);

  // Takes the point in (out of its old zone first, also when that is this
  // one) and files it under its serial and, when it has one, its name.
  virtual void AddPoint(const std::shared_ptr<ZonePoint>& point);
  // Only a point of this zone: it leaves the zone, keeping its connections.
  // The name entry is removed only while it holds this very point.
  virtual void RemovePoint(const std::shared_ptr<ZonePoint>& point);
  // Forgets every point; the points keep their zone reference and their
  // connections.
  virtual void ClearPoints();
  virtual void ClearConnections();
  // Joins the two named points of this zone with a new connection of a
  // registered connection type (through the zone package); empty when a
  // name or the type is unknown.
  virtual std::shared_ptr<ZonePointConnection> ConnectPoints(const TString& name1,
                                                             const TString& name2,
                                                             const TString& typeName);
  virtual std::shared_ptr<ZonePoint> FindPointByName(const TString& name) const;
  // Clears the search marks of every point.
  virtual void ResetPathfinding();
  virtual void EnablePoint(const TString& name, bool enabled);
  virtual void EnableConnection(const TString& name1, const TString& name2, bool enabled);

  const Points& GetPoints() const { return mPoints; }
  const TString& GetName() const { return mName; }
  void SetName(const TString& name) { mName = name; }

  // Lua: "AddPoint", "RemovePoint", "GetPoints", "ClearPoints",
  // "ClearConnections", "ConnectPoints", "FindPointByName",
  // "ResetPathfinding", "EnablePoint", "EnableConnection", and the field
  // "name" (wrap_zone.cpp).
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The zone behind a Lua value, or empty.
  static std::shared_ptr<Zone> ZoneFromLua(lua_State* L, int index);

 private:
  Points mPoints;
  HashedNameTable<std::shared_ptr<ZonePoint>> mPointsByName;
  TString mName;
};
