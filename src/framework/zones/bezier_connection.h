#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/zones/zone_point_connection.h"

// A connection whose way is a Bezier curve of any degree from its first end
// to its second, shaped by control points (zone points) between them. The
// fraction travelled, after the easing, is the curve parameter itself,
// counted from whichever end the traveller starts at. The debug drawing is
// the straight line between the ends.
class BezierConnection : public ZonePointConnection {
  DECLARE_KIND_MADE_BY(BezierConnection, ZonePointConnection, Create)

 public:
  // Chords measured along the curve.
  static constexpr int kSamples = 100;
  // The most control points whose binomial coefficients fit the 64-bit
  // products (degree 61); a longer list measures and places as a curve
  // without control points, with a log line.
  static constexpr size_t kMaxControlPoints = 60;

  BezierConnection();
  ~BezierConnection() override;

  static std::shared_ptr<ZonePointConnection> Create();

  // "control" (a list of point names from the first end towards the
  // second), then the base's keys.
  void ReadDescription(const VLuaTable& description) override;
  void UpdateLength() override;
  TVec2 GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from, float t) const override;

  // The curve's point at parameter t, forward from the first end or in
  // reverse from the second.
  virtual TVec2 GetPointAt(float t, bool reverse) const;
  // 0 puts the point first, 1 to n - 1 before that entry, anything else
  // appends. Then measures.
  virtual void InsertControlPoint(const std::shared_ptr<ZonePoint>& point, int index);

  const std::vector<int64_t>& GetBinomials() const { return mBinomials; }
  size_t GetControlCount() const { return mControls.size(); }

 private:
  std::vector<std::weak_ptr<ZonePoint>> mControls;
  std::vector<int64_t> mBinomials;
};
