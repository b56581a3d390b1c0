#pragma once

#include <memory>

#include "base/math/color_f.h"
#include "base/math/vec2.h"
#include "base/rtti/type_token.h"
#include "core/platform/text/string.h"
#include "framework/core/binding/lua_mappable.h"
#include "framework/core/events/easing_curves.h"

class VLuaTable;
class ZonePoint;
class IZoneDebugCanvas;
class VDrawSpec;

// The edge of the zone graph, and the straight kind of it: it joins two
// zone points (weakly: the points own their connections), knows its length,
// answers the point at its other end and places a position at a fraction of
// the way from either end, through an optional easing curve. The curved
// kinds derive from it and replace the measuring and the placing. Its
// enabled flag only hides it from the debug drawing; the search and the
// pathing node go by the points' flags. Main thread only.
class ZonePointConnection : public ILuaMappable,
                            public std::enable_shared_from_this<ZonePointConnection> {
  DECLARE_ROOT_KIND_MADE_BY(ZonePointConnection, Create)

 public:
  ZonePointConnection();
  ~ZonePointConnection() override;

  // A new straight connection joining nothing.
  static std::shared_ptr<ZonePointConnection> Create();
  // A straight connection from a to b with the named easing (none for an
  // empty or unknown name), measured; stored in no point's table.
  static std::shared_ptr<ZonePointConnection> CreateBetween(const std::shared_ptr<ZonePoint>& a,
                                                            const std::shared_ptr<ZonePoint>& b,
                                                            const TString& easing);
  std::shared_ptr<ZonePointConnection> SharedFromThis() { return shared_from_this(); }

  // "enabled", "interp", "point1" and "point2" (resolved through the zone
  // package); attaches the connection to both points when both are found,
  // then measures.
  virtual void ReadDescription(const VLuaTable& description);
  // Straight: the distance between the two ends (0 with an end gone).
  virtual void UpdateLength();
  virtual float GetDistance() const { return mLength; }
  // The position at the fraction t of the way from the end `from` (the
  // fraction eased, then limited to the connection).
  virtual TVec2 GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from, float t) const;
  virtual bool IsPartOfConnection(const std::shared_ptr<ZonePoint>& point) const;
  // The point where the two connections meet, or empty.
  virtual std::shared_ptr<ZonePoint> GetCommonPoint(
      const std::shared_ptr<ZonePointConnection>& other) const;
  // The other end seen from `point`; any point that is not the first end
  // (none included) gets the first end.
  virtual std::shared_ptr<ZonePoint> GetEndPoint(const std::shared_ptr<ZonePoint>& point) const;
  // Straight: one line between the two ends.
  virtual void DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state);
  virtual void SetEnabled(bool enabled) { mEnabled = enabled; }
  virtual bool IsEnabled() const { return mEnabled; }

  // The far end seen from `from` without taking a reference, for the
  // search: null when it is gone.
  ZonePoint* PeekEndPoint(const ZonePoint* from) const;

  // The ends; a kind's own measuring and placing lock them.
  std::shared_ptr<ZonePoint> GetPoint1() const { return mPoint1.lock(); }
  std::shared_ptr<ZonePoint> GetPoint2() const { return mPoint2.lock(); }
  void SetEnds(const std::shared_ptr<ZonePoint>& a, const std::shared_ptr<ZonePoint>& b);
  bool IsLengthDirty() const { return mLengthDirty; }
  void SetLengthDirty(bool dirty) { mLengthDirty = dirty; }
  const KSimpleInterpolate* GetEasing() const { return mEasing.get(); }
  // The eased fraction (the fraction itself without easing).
  float Ease(float t) const { return mEasing ? mEasing->Evaluate(t) : t; }

  // Lua: "GetCommonPoint", "IsPartOfConnection", "GetEndPoint",
  // "GetDistance", "IsEnabled", "SetEnabled" (wrap_zone_point_connection.cpp),
  // the same for every kind.
  void RegisterLuaMethods(VLuaMethodTable& methods) override;
  // The connection (of any kind) behind a Lua value, or empty.
  static std::shared_ptr<ZonePointConnection> ConnectionFromLua(lua_State* L, int index);

 protected:
  float mLength = 0.0f;

 private:
  void SetEasing(const TString& name);

  std::weak_ptr<ZonePoint> mPoint1;
  std::weak_ptr<ZonePoint> mPoint2;
  ZonePoint* mPoint1Raw = nullptr;
  ZonePoint* mPoint2Raw = nullptr;
  bool mEnabled = true;
  bool mLengthDirty = false;
  std::unique_ptr<KSimpleInterpolate> mEasing;
};
