// Measuring and placing along the three connection kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/zones/bezier_connection.h"
#include "framework/zones/catmull_rom_connection.h"
#include "zones_fixture.h"

namespace {

using ConnectionsTest = ZonesTest;

// Compares each component on its own against an absolute tolerance. The default suits results that
// are nearly exact in float; tests that rely on measured curve lengths pass a wider one.
void ExpectNear(const TVec2& actual, float x, float y, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
}

TEST_F(ConnectionsTest, StraightConnectionsMeasureAndPlaceFromEitherEnd) {
  // The offsets 30 and 40 form a 3-4-5 triangle, so the expected length is exactly 50.
  auto a = Point("z", "a", 0, 0);
  auto b = Point("z", "b", 30, 40);
  auto c = Point("z", "c", 99, 99);
  auto line = Join(a, b);
  EXPECT_FLOAT_EQ(line->GetDistance(), 50.0f);
  // The fraction counts from the given end: a quarter from b is 30 - 0.25 * 30 = 22.5 and 40 -
  // 0.25 * 40 = 30. Fractions outside 0 to 1 stop at the nearer end, and a start that is null or
  // not an end of the line gives (0, 0) instead of an error.
  const struct {
    const char* label;
    std::shared_ptr<ZonePoint> from;
    float t;
    TVec2 expected;
  } cases[] = {
      {"midpoint from the first end", a, 0.5f, {15, 20}},
      {"a quarter from the second end", b, 0.25f, {22.5f, 30}},
      {"beyond the far end", a, 1.5f, {30, 40}},
      {"before the start", a, -1.0f, {0, 0}},
      {"from a point not on it", c, 0.5f, {0, 0}},
      {"from no point", nullptr, 0.5f, {0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    ExpectNear(line->GetPositionAtFraction(k.from, k.t), k.expected.x, k.expected.y);
  }
  // Only the point is moved, yet the line must report the new length, |(0, 10) - (0, 0)| = 10,
  // without being joined again.
  b->SetPosition(0, 10);
  EXPECT_FLOAT_EQ(line->GetDistance(), 10.0f);
}

TEST_F(ConnectionsTest, EasedPlacingStaysOnTheSegment) {
  auto a = Point("z", "a", 0, 0);
  auto b = Point("z", "b", 100, 0);
  // The two curve names here differ in letter case, and both have to be found. The quadratic ease
  // turns 0.5 into 0.5 * 0.5 = 0.25, which is x = 25 on a segment of 100.
  auto quad = ZonePointConnection::CreateBetween(a, b, "EaseInQuad");
  ExpectNear(quad->GetPositionAtFraction(a, 0.5f), 25, 0);
  auto back = ZonePointConnection::CreateBetween(a, b, "easeoutback");
  // An ease-out-back curve rises above 1 before it settles, so the upper bound holds only if the
  // eased fraction is kept within the segment.
  for (float t = 0.0f; t <= 1.0f; t += 0.05f) {
    const TVec2 p = back->GetPositionAtFraction(a, t);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 100.0f);
  }
  // An unknown curve name still makes a connection, one whose easing is null, so code that uses
  // GetEasing has to allow for null.
  EXPECT_EQ(ZonePointConnection::CreateBetween(a, b, "nocurve")->GetEasing(), nullptr);
}

TEST_F(ConnectionsTest, AConnectionOfNoLengthPlacesAtItsEnds) {
  auto a = Point("z", "a", 7, 7);
  auto b = Point("z", "b", 7, 7);
  auto line = Join(a, b);
  // With both ends on (7, 7), a division by the length would give NaN, which EXPECT_NEAR below
  // would reject.
  EXPECT_EQ(line->GetDistance(), 0.0f);
  ExpectNear(line->GetPositionAtFraction(a, 0.5f), 7, 7);
}

// Description-made curves: the zone file's declarations, read by the package.
TEST_F(ConnectionsTest, CatmullRomCurvesShareTheirWayBySegmentLength) {
  // The first and last curve names shape the ends of the curve and the names between them are
  // waypoints. The first connection thus runs over c0, p1, p2, c3, and its entry 5 adds no point.
  // The second runs over p1, p2, w, q2, d3.
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "c",
      ZonePoint{ name = "c0", x = 0, y = 0 }, ZonePoint{ name = "p1", x = 10, y = 0 },
      ZonePoint{ name = "p2", x = 20, y = 0 }, ZonePoint{ name = "c3", x = 30, y = 0 },
      ZonePoint{ name = "w", x = 50, y = 0 }, ZonePoint{ name = "q2", x = 60, y = 0 },
      ZonePoint{ name = "d3", x = 70, y = 0 },
      CatMullRomConnection{ point1 = "p1", point2 = "p2", curve = { "c0", 5, "c3" } },
      CatMullRomConnection{ point1 = "p2", point2 = "q2", curve = { "p1", "w", "d3" } },
      CatMullRomConnection{ point1 = "c0", point2 = "c3", curve = { "p1" } },
    } })"),
            "");
  auto zone = zones->FindZoneByName("c");
  auto p1 = zone->FindPointByName("p1"), p2 = zone->FindPointByName("p2"),
       q2 = zone->FindPointByName("q2");
  auto one = std::dynamic_pointer_cast<CatMullRomConnection>(p1->GetConnectionToPoint(p2));
  ASSERT_TRUE(one);
  // A segment needs a neighbour on either side, so four curve points give 4 - 3 = 1 segment, and
  // five give two.
  EXPECT_EQ(one->GetSegmentCount(), 1);
  EXPECT_NEAR(one->GetDistance(), 10.0f, 1e-3f);
  // The four points are evenly spaced on a straight line, so the spline runs evenly as well and
  // half the fraction is half the way, x = 15.
  ExpectNear(one->GetPositionAtFraction(p1, 0.5f), 15, 0);
  ExpectNear(one->GetPositionAtFraction(p1, 1.0f), 20, 0);
  ExpectNear(one->GetPositionAtFraction(p2, 1.0f), 10, 0);

  // Two segments of lengths 30 and 10, from p2 through w to q2.
  auto two = std::dynamic_pointer_cast<CatMullRomConnection>(p2->GetConnectionToPoint(q2));
  ASSERT_TRUE(two);
  ASSERT_EQ(two->GetSegmentCount(), 2);
  // A share is the segment's part of the whole length: 30 / 40 = 0.75 and 10 / 40 = 0.25.
  EXPECT_NEAR(two->GetSegmentShares()[0], 0.75f, 1e-3f);
  EXPECT_NEAR(two->GetSegmentShares()[1], 0.25f, 1e-3f);
  // The fraction 0.75 uses up the first share exactly and so lands on the waypoint w. Counted from
  // q2 the same spot is at 0.25. With equal shares for both segments, neither fraction would hit x
  // = 50.
  ExpectNear(two->GetPositionAtFraction(p2, 0.75f), 50, 0, 1e-3f);
  ExpectNear(two->GetPositionAtFraction(q2, 0.25f), 50, 0, 1e-3f);

  // One curve name: no segments, nothing to measure, every fraction at (0, 0).
  auto none = std::dynamic_pointer_cast<CatMullRomConnection>(
      zone->FindPointByName("c0")->GetConnectionToPoint(zone->FindPointByName("c3")));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->GetSegmentCount(), 0);
  EXPECT_EQ(none->GetDistance(), 0.0f);
  ExpectNear(none->GetPositionAtFraction(zone->FindPointByName("c0"), 0.5f), 0, 0);

  // Moving a waypoint does not measure again; moving an end does.
  zone->FindPointByName("w")->SetPosition(50, 30);
  EXPECT_NEAR(two->GetDistance(), 40.0f, 1e-2f);
  // The small move of q2 makes the curve measure again, and this time the raised w counts. Had
  // only q2 been taken into account, the length would be about 30 + 10.01, below the bound of
  // 40.5.
  q2->SetPosition(60, 0.5f);
  EXPECT_GT(two->GetDistance(), 40.5f);
}

TEST_F(ConnectionsTest, ACatmullRomCurveOfNoLengthStillPlaces) {
  auto curve = std::static_pointer_cast<CatMullRomConnection>(CatMullRomConnection::Create());
  auto p = Point("z", "p", 5, 5);
  // Four entries are the fewest that make a segment. Using one point for all of them makes the
  // total length 0, so the share cannot come from a plain division by it; the single segment is
  // expected to take the whole share, 1.
  for (int i = 0; i < 4; ++i) curve->InsertCurvePoint(p, -1);
  ASSERT_EQ(curve->GetSegmentCount(), 1);
  EXPECT_NEAR(curve->GetDistance(), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(curve->GetSegmentShares()[0], 1.0f);
  ExpectNear(curve->GetPositionAtFraction(p, 0.5f), 5, 5);
  // The debug strip of a curve: 16 vertices per segment.
  RecordingCanvas canvas;
  curve->DrawDebug(TColorF{1, 1, 1, 1}, canvas, VDrawSpec());
  ASSERT_EQ(canvas.lines.size(), 1u);
  EXPECT_EQ(canvas.lines[0].kind, IZoneDebugCanvas::Lines::kStrip);
  EXPECT_EQ(canvas.lines[0].vertices.size(), 16u);
}

TEST_F(ConnectionsTest, BezierCurvesPlaceByTheirParameterFromEitherEnd) {
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "b",
      ZonePoint{ name = "a", x = 0, y = 0 }, ZonePoint{ name = "b", x = 20, y = 0 },
      ZonePoint{ name = "c", x = 10, y = 10 },
      BezierConnection{ point1 = "a", point2 = "b", control = { "c" } },
    } })"),
            "");
  auto zone = zones->FindZoneByName("b");
  auto a = zone->FindPointByName("a"), b = zone->FindPointByName("b");
  auto curve = std::dynamic_pointer_cast<BezierConnection>(a->GetConnectionToPoint(b));
  ASSERT_TRUE(curve);
  // The ends count as curve points too, so one control point gives three coefficients.
  EXPECT_EQ(curve->GetBinomials(), (std::vector<int64_t>{1, 2, 1}));
  // At 0.5 the weights are 0.25, 0.5 and 0.25: x = 0.5 * 10 + 0.25 * 20 = 10 and y = 0.5 * 10 = 5.
  // The middle is the same from both ends, so only the checks at 0.25 tell the directions apart.
  ExpectNear(curve->GetPointAt(0.5f, false), 10, 5);
  ExpectNear(curve->GetPointAt(0.5f, true), 10, 5);
  // The weights at 0.25 are 0.5625, 0.375 and 0.0625, giving x = 3.75 + 1.25 = 5 and y = 3.75.
  // Reversed, x mirrors to 20 - 5 = 15.
  ExpectNear(curve->GetPointAt(0.25f, false), 5, 3.75f);
  ExpectNear(curve->GetPointAt(0.25f, true), 15, 3.75f);
  ExpectNear(curve->GetPositionAtFraction(b, 0.2f), curve->GetPositionAtFraction(a, 0.8f).x,
             curve->GetPositionAtFraction(a, 0.8f).y);
  // The control point pulls the curve off the chord, so its measured length must exceed the 20
  // between the ends.
  EXPECT_GT(curve->GetDistance(), 20.0f);
  // The debug drawing is the straight line between the ends.
  RecordingCanvas canvas;
  curve->DrawDebug(TColorF{1, 1, 1, 1}, canvas, VDrawSpec());
  ASSERT_EQ(canvas.lines.size(), 1u);
  EXPECT_EQ(canvas.lines[0].vertices.size(), 2u);
  EXPECT_EQ(canvas.lines[0].vertices[1].x, 20.0f);
}

TEST_F(ConnectionsTest, BezierCoefficientsStayExactForLongControlLists) {
  auto a = Point("z", "a", 0, 0);
  auto b = Point("z", "b", 100, 0);
  auto curve = std::static_pointer_cast<BezierConnection>(BezierConnection::Create());
  // The ends have to be set for the straight-line fallback below, which places between them while
  // there are no coefficients.
  curve->SetEnds(a, b);
  // No control points: no coefficients, and the straight line between the ends.
  curve->UpdateLength();
  EXPECT_TRUE(curve->GetBinomials().empty());
  // The measured length is 0 although the ends are 100 apart; placing does not depend on it.
  EXPECT_EQ(curve->GetDistance(), 0.0f);
  ExpectNear(curve->GetPointAt(0.5f, false), 50, 0);
  for (int i = 0; i < 11; ++i)
    curve->InsertControlPoint(Point("z", ("c" + std::to_string(i)).c_str(), 50, 10), -1);
  // Eleven control points and the two ends make 13 coefficients, row 12 of Pascal's triangle,
  // whose middle is C(12, 6) = 924.
  ASSERT_EQ(curve->GetBinomials().size(), 13u);
  EXPECT_EQ(curve->GetBinomials()[6], 924);
  // Far beyond what 32-bit products hold: C(40, 20).
  for (int i = 11; i < 39; ++i)
    curve->InsertControlPoint(Point("z", ("c" + std::to_string(i)).c_str(), 50, 10), -1);
  ASSERT_EQ(curve->GetBinomials().size(), 41u);
  EXPECT_EQ(curve->GetBinomials()[20], 137846528820);
  // The weights add up to 1 and the curve is symmetric: the controls stand at x = 50 and the ends
  // at 0 and 100 carry equal weight, so the middle stays at 50.
  EXPECT_NEAR(curve->GetPointAt(0.5f, false).x, 50.0f, 1e-2f);
  // Past the longest list the curve refuses its coefficients with a log line
  // and still places along the line between the ends.
  for (size_t i = 39; i <= BezierConnection::kMaxControlPoints; ++i)
    curve->InsertControlPoint(Point("z", ("c" + std::to_string(i)).c_str(), 50, 10), -1);
  // The loop above runs up to and including kMaxControlPoints, which leaves the list exactly one
  // longer than allowed.
  EXPECT_TRUE(curve->GetBinomials().empty());
  EXPECT_NE(LogText().find("control points are more than"), std::string::npos);
  ExpectNear(curve->GetPointAt(0.25f, false), 25, 0);
}

TEST_F(ConnectionsTest, ABezierControlListSkipsNamesThatFindNothing) {
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "s",
      ZonePoint{ name = "a", x = 0, y = 0 }, ZonePoint{ name = "b", x = 30, y = 0 },
      ZonePoint{ name = "c1", x = 10, y = 10 }, ZonePoint{ name = "c3", x = 20, y = 10 },
      BezierConnection{ point1 = "a", point2 = "b", control = { "c1", "nothing", "c3" } },
    } })"),
            "");
  auto zone = zones->FindZoneByName("s");
  auto curve = std::dynamic_pointer_cast<BezierConnection>(
      zone->FindPointByName("a")->GetConnectionToPoint(zone->FindPointByName("b")));
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->GetControlCount(), 2u);
  // Two controls and two ends give row 3. A gap left for the missing name would have made five
  // coefficients, 1 4 6 4 1.
  EXPECT_EQ(curve->GetBinomials(), (std::vector<int64_t>{1, 3, 3, 1}));
}

TEST_F(ConnectionsTest, EndsAndCommonPointsAreAnsweredByIdentity) {
  auto a = Point("z", "a", 0, 0), b = Point("z", "b", 1, 0), c = Point("z", "c", 2, 0),
       d = Point("z", "d", 3, 0);
  auto ab = Join(a, b), bc = Join(b, c), cd = Join(c, d);
  EXPECT_EQ(ab->GetCommonPoint(bc), b);
  EXPECT_EQ(ab->GetCommonPoint(cd), nullptr);
  EXPECT_EQ(ab->GetEndPoint(a), b);
  EXPECT_EQ(ab->GetEndPoint(b), a);
  // For a point that is not on the connection GetEndPoint still answers, with the first end. A
  // caller that is unsure has to ask IsPartOfConnection first.
  EXPECT_EQ(ab->GetEndPoint(c), a);
  EXPECT_TRUE(ab->IsPartOfConnection(b));
  EXPECT_FALSE(ab->IsPartOfConnection(c));
  // A description whose second point is missing stores the connection nowhere.
  ASSERT_EQ(Run(L(), R"(MakeZones{ ZonePointConnection{ point1 = "a", point2 = "none" } })"), "");
  // Still only the connection to b: the failed declaration raised no Lua error and left nothing
  // behind on the point it did find.
  EXPECT_EQ(a->GetConnections().size(), 1u);
}

}  // namespace
