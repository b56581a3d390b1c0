/*
 * Moves a traveller along a spline by arc length. Segment i runs from mCurve[i + 1] to mCurve[i +
 * 2], with the entries on either side shaping its bend, so four points give the first segment.
 * UpdateLength measures the segments and stores each one's share of the total;
 * GetPositionAtFraction adds up those shares to find the segment and the place in it, and
 * EvaluateSegment turns that into a position. The shares keep their values when a point moves,
 * until UpdateLength runs again.
 */
#include "framework/zones/catmull_rom_connection.h"

#include <algorithm>

#include "framework/core/binding/lua_table.h"
#include "framework/scene/nodes/draw_state.h"
#include "framework/zones/zone_controller.h"
#include "framework/zones/zone_debug_canvas.h"
#include "framework/zones/zone_point.h"
#include "lua/lua.h"

CatMullRomConnection::CatMullRomConnection() = default;

CatMullRomConnection::~CatMullRomConnection() = default;

std::shared_ptr<ZonePointConnection> CatMullRomConnection::Create() {
  return std::make_shared<CatMullRomConnection>();
}

void CatMullRomConnection::ReadDescription(const VLuaTable& description) {
  // The base goes first because the two ends are inserted into the curve below.
  ZonePointConnection::ReadDescription(description);
  ZoneController* controller = ZoneController::Current();
  if (!controller) return;
  if (const std::shared_ptr<VLuaTable> curve = description.GetTable("curve", false)) {
    lua_State* L = curve->GetState();
    if (L && curve->Push(L)) {
      const int table = lua_gettop(L);
      lua_pushnil(L);
      while (lua_next(L, table) != 0) {
        // Only strings name points (a number is not taken as its text).
        if (lua_type(L, -1) == LUA_TSTRING) {
          const TString name = TString::FromBytes(lua_tostring(L, -1), lua_strlen(L, -1));
          InsertCurvePoint(controller->ResolvePoint(name), -1);
        }
        // Drops the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
      }
      // Puts the Lua stack back to its height before Push.
      lua_settop(L, table - 1);
    }
  }
  // The ends go just inside the outer control points: A, B, C becomes A, P1, B, C, and then -2
  // gives position 4 - 2 + 1 = 3, for A, P1, B, P2, C.
  InsertCurvePoint(GetPoint1(), 1);
  InsertCurvePoint(GetPoint2(), -2);
}

void CatMullRomConnection::InsertCurvePoint(const std::shared_ptr<ZonePoint>& point, int index) {
  if (!point) return;
  const int n = static_cast<int>(mCurve.size());
  int at = n;
  if (index >= 0 && index < n) {
    at = index;
  } else if (index <= -2) {
    at = std::max(0, n + index + 1);
  }
  mCurve.insert(mCurve.begin() + at, point);
  UpdateLength();
}

// At t = 0 the result is p1 and at t = 1 it is p2, so neighbouring segments meet. At t = 0.5 the
// weights are -0.0625, 0.5625, 0.5625 and -0.0625.
float CatMullRomConnection::CatmullRomBasis(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((-t3 + 2.0f * t2 - t) * p0 + (3.0f * t3 - 5.0f * t2 + 2.0f) * p1 +
                 (-3.0f * t3 + 4.0f * t2 + t) * p2 + (t3 - t2) * p3);
}

TVec2 CatMullRomConnection::EvaluateSegment(int segment, float t) const {
  // The size is made signed before 3 is taken off, so a short list gives a negative limit instead
  // of wrapping to a huge one.
  if (segment < 0 || segment >= static_cast<int>(mCurve.size()) - 3) return {};
  std::shared_ptr<ZonePoint> p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = mCurve[static_cast<size_t>(segment + i)].lock();
    if (!p[i]) return {};
  }
  t = std::clamp(t, 0.0f, 1.0f);
  const TVec2 a = p[0]->GetPosition(), b = p[1]->GetPosition(), c = p[2]->GetPosition(),
              d = p[3]->GetPosition();
  return {CatmullRomBasis(a.x, b.x, c.x, d.x, t), CatmullRomBasis(a.y, b.y, c.y, d.y, t)};
}

void CatMullRomConnection::UpdateLength() {
  mLength = 0.0f;
  mSegmentCount = 0;
  mSegmentShares.clear();
  if (mCurve.size() < 4) return;
  mSegmentCount = static_cast<int>(mCurve.size()) - 3;
  // Holds plain lengths until the total is known, then the last loop divides: lengths of 30 and 10
  // become shares of 0.75 and 0.25.
  mSegmentShares.assign(static_cast<size_t>(mSegmentCount), 0.0f);
  for (int i = 0; i < mSegmentCount; ++i) {
    float sum = 0.0f;
    TVec2 previous = EvaluateSegment(i, 0.0f);
    for (int k = 1; k <= kSamplesPerSegment; ++k) {
      const TVec2 next = EvaluateSegment(i, static_cast<float>(k) / kSamplesPerSegment);
      sum += (next - previous).Length();
      previous = next;
    }
    mSegmentShares[static_cast<size_t>(i)] = sum;
    mLength += sum;
  }
  // A curve of no length (all its points in one place) shares its way
  // evenly, so that every fraction still places somewhere on it.
  for (float& share : mSegmentShares)
    share = mLength > 0.0f ? share / mLength : 1.0f / static_cast<float>(mSegmentCount);
}

TVec2 CatMullRomConnection::GetPositionAtFraction(const std::shared_ptr<ZonePoint>& from,
                                                  float t) const {
  if (mSegmentCount == 0) return {};
  // A share of 0 (a segment of no length) is passed over: no fraction
  // lands strictly inside it.
  auto local = [](float t, float sum, float share) {
    return share > 0.0f ? (t - sum) / share : 1.0f;
  };
  // Entry 1 is where ReadDescription puts the first end; a nonzero segment count means at least
  // four entries, so the index is valid. Any other start travels from the second end.
  const bool forward = !mCurve.empty() && from && from == mCurve[1].lock();
  float sum = 0.0f;
  if (forward) {
    for (int i = 0; i < mSegmentCount; ++i) {
      const float share = mSegmentShares[static_cast<size_t>(i)];
      // With shares 0.75 and 0.25, t = 0.9 passes segment 0 and lands in segment 1 at (0.9 - 0.75)
      // / 0.25 = 0.6.
      if (t < sum + share) return EvaluateSegment(i, local(t, sum, share));
      sum += share;
    }
    // Reached when t is at or past the sum of the shares, which rounding can leave slightly off 1.
    // The sum already includes the last share, so it is taken off again, and EvaluateSegment
    // limits any excess to the end.
    const int last = mSegmentCount - 1;
    const float share = mSegmentShares[static_cast<size_t>(last)];
    return EvaluateSegment(last, local(t, sum - share, share));
  }
  for (int i = mSegmentCount - 1; i >= 0; --i) {
    const float share = mSegmentShares[static_cast<size_t>(i)];
    // Segments keep their forward parameter, hence the 1 minus: with the same shares, t = 0.1 is
    // 0.4 into segment 1 from its far side, evaluated at 0.6.
    if (t < sum + share) return EvaluateSegment(i, 1.0f - local(t, sum, share));
    sum += share;
  }
  const float share = mSegmentShares[0];
  return EvaluateSegment(0, 1.0f - local(t, sum - share, share));
}

void CatMullRomConnection::DrawDebug(const TColorF& colour, IZoneDebugCanvas& canvas,
                                     const VDrawSpec& state) {
  if (mSegmentCount == 0) return;
  const TColorF faded{colour.r, colour.g, colour.b, colour.a * state.tint.a};
  std::vector<TColoredVertex> vertices;
  vertices.reserve(static_cast<size_t>(mSegmentCount * kDebugVerticesPerSegment));
  for (int s = 0; s < mSegmentCount; ++s) {
    for (int j = 0; j < kDebugVerticesPerSegment; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(kDebugVerticesPerSegment - 1);
      vertices.push_back(ZoneDebugVertex(EvaluateSegment(s, t), state, faded));
    }
  }
  // Opens 2D drawing only if the caller has not, and closes only what was opened here.
  const bool opened = !canvas.IsIn2d() && canvas.Begin2d();
  if (canvas.IsIn2d()) canvas.DrawLines(IZoneDebugCanvas::Lines::kStrip, vertices, -1);
  if (opened) canvas.End2d();
}
