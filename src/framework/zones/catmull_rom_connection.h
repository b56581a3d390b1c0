#pragma once

#include <memory>
#include <vector>

#include "framework/zones/zone_point_connection.h"

// A connection whose way between its ends is a uniform Catmull-Rom spline
// through a list of zone points: an outer control point before the first
// end, the first end, waypoints, the second end and an outer control point
// after it. Its length is the spline's measured arc length, and a fraction
// of the way maps to a segment through each segment's share of that length,
// so a traveller at constant speed takes each segment in time proportional
// to its length. The easing is kept but not used.
class CatMullRomConnection : public ZonePointConnection {
  DECLARE_KIND_MADE_BY(CatMullRomConnection, ZonePointConnection, Create)

 public:
  // Chords measured per segment.
  static constexpr int kSamplesPerSegment = 100;
  // Vertices per segment in the debug drawing.
  static constexpr int kDebugVerticesPerSegment = 16;

  CatMullRomConnection();
  ~CatMullRomConnection() override;

  static std::shared_ptr<ZonePointConnection> Create();

  // The base's keys, then "curve" (point names: the outer control points
  // and the waypoints, in order).
  void ReadDescription(const VLuaTable& description) override;
  void UpdateLength() override;
  TVec2 GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from, float t) const override;
  // One line strip along the sampled curve.
  void DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas, const VDrawSpec& state) override;

  // Inserts a curve point: -1, or n and above, appends; 0 to n - 1 inserts
  // before that entry; -2 and below counts from the end (-2: before the
  // last). Then measures.
  void InsertCurvePoint(const std::shared_ptr<ZonePoint>& point, int index);
  // The spline's point in segment i at t (limited to 0..1); (0, 0) for a
  // segment that does not exist or uses a point that is gone.
  TVec2 EvaluateSegment(int segment, float t) const;
  static float CatmullRomBasis(float p0, float p1, float p2, float p3, float t);

  int GetSegmentCount() const { return mSegmentCount; }
  const std::vector<float>& GetSegmentShares() const { return mSegmentShares; }
  size_t GetCurveSize() const { return mCurve.size(); }

 private:
  std::vector<std::weak_ptr<ZonePoint>> mCurve;
  std::vector<float> mSegmentShares;
  int mSegmentCount = 0;
};
