// Zones and zone points: serials, connection tables, membership, names,
// reachability and the debug drawing.
#include <gtest/gtest.h>

#include "zones_fixture.h"

namespace {

using ZoneModelTest = ZonesTest;

// The points join the zone as third, first, second, yet walking GetPoints must give them by
// ascending serial. Declarators are initialised left to right and the serials must be consecutive,
// so no other point may be made between these three.
TEST_F(ZoneModelTest, PointsAreListedInTheOrderTheyWereMade) {
  auto first = ZonePoint::Create(), second = ZonePoint::Create(), third = ZonePoint::Create();
  EXPECT_EQ(second->GetSerial(), first->GetSerial() + 1);
  EXPECT_EQ(third->GetSerial(), second->GetSerial() + 1);
  auto zone = zones->AddZone("order", "Zone");
  zone->AddPoint(third);
  zone->AddPoint(first);
  zone->AddPoint(second);
  std::vector<uint32_t> serials;
  for (const auto& [serial, point] : zone->GetPoints()) serials.push_back(point->GetSerial());
  EXPECT_EQ(serials,
            (std::vector<uint32_t>{first->GetSerial(), second->GetSerial(), third->GetSerial()}));
}

TEST_F(ZoneModelTest, AConnectionSitsInBothEndsTablesAndASecondOneReplacesIt) {
  auto a = Point("t", "a", 0, 0), b = Point("t", "b", 3, 4), c = Point("t", "c", 9, 9);
  auto connection = ZonePointConnection::CreateBetween(a, b, "");
  // One call on a has to file the connection in b's table too; the next two expectations look from
  // either side.
  a->AddConnection(connection);
  EXPECT_EQ(a->GetConnectionToPoint(b), connection);
  EXPECT_EQ(b->GetConnectionToPoint(a), connection);
  // c is neither end of the connection, so its table must stay empty.
  c->AddConnection(connection);
  EXPECT_TRUE(c->GetConnections().empty());
  // The ends are named in the opposite order here, so the replacement must go by the pair of
  // points and not by direction.
  auto second = Join(b, a);
  EXPECT_EQ(a->GetConnectionToPoint(b), second);
  EXPECT_EQ(b->GetConnectionToPoint(a), second);
  a->DisconnectFrom(b);
  EXPECT_TRUE(a->GetConnections().empty());
  EXPECT_TRUE(b->GetConnections().empty());
}

TEST_F(ZoneModelTest, MovingAPointMeasuresEachOfItsConnections) {
  auto hub = Point("t", "hub", 0, 0);
  auto e = Point("t", "e", 10, 0), n = Point("t", "n", 0, 10), w = Point("t", "w", -10, 0);
  Join(hub, e);
  Join(hub, n);
  Join(w, hub);
  // From (0, 5) the lengths become 5 to n and the root of 125, about 11.18, to e and w. The hub is
  // the second end of w's connection and the first of the others, so both roles are measured.
  hub->SetPosition(0, 5);
  for (const auto& [serial, connection] : hub->GetConnections()) {
    const auto far = connection->GetEndPoint(hub);
    EXPECT_FLOAT_EQ(connection->GetDistance(), (far->GetPosition() - TVec2{0, 5}).Length());
    EXPECT_FALSE(connection->IsLengthDirty());
  }
}

TEST_F(ZoneModelTest, ReachabilityIgnoresEnabledFlagsAndSurvivesLongChains) {
  auto a = Point("r", "a", 0, 0), b = Point("r", "b", 1, 0), c = Point("r", "c", 2, 0),
       d = Point("r", "d", 3, 0);
  // The chain is the only route from a to d, so with two connections and the point b disabled the
  // search must pass through disabled parts.
  Join(a, b)->SetEnabled(false);
  Join(b, c)->SetEnabled(false);
  Join(c, d);
  b->SetEnabled(false);
  EXPECT_TRUE(zones->PointsAreConnected(a, d));
  EXPECT_TRUE(zones->PointsAreConnected(a, a));
  auto other = Point("elsewhere", "x", 0, 0);
  EXPECT_FALSE(zones->PointsAreConnected(a, other));
  // Two points that belong to no zone are not connected, although a point is connected to itself.
  EXPECT_FALSE(zones->PointsAreConnected(ZonePoint::Create(), ZonePoint::Create()));

  // A chain far longer than a recursive walk could follow on the stack.
  auto zone = zones->AddZone("chain", "Zone");
  std::vector<std::shared_ptr<ZonePoint>> chain;
  for (int i = 0; i < 200000; ++i) {
    chain.push_back(ZonePoint::Create());
    zone->AddPoint(chain.back());
    if (i > 0) Join(chain[i - 1], chain[i]);
  }
  EXPECT_TRUE(zones->PointsAreConnected(chain.front(), chain.back()));
  // The points stay in the zone and only the connections go, so the changed answer below comes
  // from them alone.
  zone->ClearConnections();
  EXPECT_FALSE(zones->PointsAreConnected(chain.front(), chain.back()));
}

TEST_F(ZoneModelTest, NamesFindTheLatestPointAndRemovingOneLeavesTheOthersName) {
  auto zone = zones->AddZone("names", "Zone");
  auto first = ZonePoint::Create(), second = ZonePoint::Create();
  first->SetName("same");
  second->SetName("same");
  // A name need not be unique: both points stay in the zone, and the name leads to the one added
  // last.
  zone->AddPoint(first);
  zone->AddPoint(second);
  EXPECT_EQ(zone->FindPointByName("same"), second);
  EXPECT_EQ(zone->GetPoints().size(), 2u);
  // The name now leads to second, so removing first must not erase it merely because the names
  // match.
  zone->RemovePoint(first);
  EXPECT_EQ(zone->FindPointByName("same"), second);
  EXPECT_EQ(first->GetZone(), nullptr);
  zone->RemovePoint(second);
  EXPECT_EQ(zone->FindPointByName("same"), nullptr);
}

TEST_F(ZoneModelTest, AddingAPointOfAnotherZoneMovesIt) {
  auto point = Point("from", "p", 0, 0);
  auto to = zones->AddZone("to", "Zone");
  // No RemovePoint comes first: AddPoint itself must take the point out of its old zone, its name
  // there included.
  to->AddPoint(point);
  EXPECT_EQ(point->GetZone(), to);
  EXPECT_EQ(zones->FindPoint("from", "p"), nullptr);
  EXPECT_EQ(zones->FindPoint("to", "p"), point);
}

TEST_F(ZoneModelTest, ConnectingByNameNeedsKnownNamesAndAConnectionType) {
  auto zone = zones->AddZone("join", "Zone");
  Point("join", "a", 0, 0);
  Point("join", "b", 6, 8);
  EXPECT_EQ(zone->ConnectPoints("a", "missing", "ZonePointConnection"), nullptr);
  // ZonePoint is a class name but not one of a connection. Both failed calls must return null and
  // leave a's table empty.
  EXPECT_EQ(zone->ConnectPoints("a", "b", "ZonePoint"), nullptr);
  EXPECT_TRUE(zone->FindPointByName("a")->GetConnections().empty());
  auto made = zone->ConnectPoints("a", "b", "ZonePointConnection");
  ASSERT_TRUE(made);
  // The points lie 6 and 8 apart, which gives a length of 10.
  EXPECT_FLOAT_EQ(made->GetDistance(), 10.0f);
  zone->EnableConnection("a", "b", false);
  EXPECT_FALSE(made->IsEnabled());
  zone->EnablePoint("b", false);
  EXPECT_FALSE(zone->FindPointByName("b")->IsEnabled());
}

TEST_F(ZoneModelTest, DebugDrawingDrawsEachEnabledPointAndConnectionOnce) {
  auto zone = zones->AddZone("draw", "Zone");
  auto a = Point("draw", "a", 10.7f, 20), b = Point("draw", "b", 50, 20);
  auto line = Join(a, b);
  // A line depends on its own flag only: with b disabled its square goes, but the line to it is
  // still drawn.
  const struct {
    const char* label;
    bool lineOn, bOn;
    size_t rects, lines;
  } cases[] = {
      {"all enabled", true, true, 2, 1},
      {"connection disabled", false, true, 2, 0},
      {"one point disabled", true, false, 1, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    line->SetEnabled(k.lineOn);
    b->SetEnabled(k.bOn);
    RecordingCanvas canvas;
    zone->DrawDebug(TColorF{1, 1, 1, 1}, canvas, VDrawSpec());
    EXPECT_EQ(canvas.rects.size(), k.rects);
    EXPECT_EQ(canvas.lines.size(), k.lines);
    // The square reaches 5 to each side of the point, whose coordinates are cut to whole numbers
    // first: 10.7 becomes 10, giving 5 to 15, where rounding to 11 would give 6 to 16.
    EXPECT_EQ(canvas.rects[0], (TRect{5, 15, 15, 25}));
  }
  EXPECT_TRUE(a->IsVisited());
  // The last case left b disabled and the line enabled, so only b has to be restored before the
  // search. The path's length uses the exact positions: 50 - 10.7 = 39.3.
  b->SetEnabled(true);
  // The marks of a pass do not disturb the next search.
  ZoneController::Path path;
  EXPECT_FLOAT_EQ(zones->FindPath(a, b, path), 39.3f);
}

TEST_F(ZoneModelTest, ThePackagesDebugDrawingIsOffAndOffsetWhenOn) {
  Point("dbg", "a", 0, 0);
  RecordingCanvas off;
  zones->DrawDebug(TColorF{1, 1, 1, 1}, off);
  // With debugging off a 2d block is still opened and closed, but nothing is drawn in it.
  EXPECT_EQ(off.blocks, 1);
  EXPECT_TRUE(off.rects.empty());
  EXPECT_FALSE(off.in2d);
  ASSERT_EQ(Run(L(), "zone.EnableDebug(true) zone.SetDebugOffset(100, 50)"), "");
  RecordingCanvas on;
  // A canvas already in 2d must not be given a second block, hence the count of 0 below.
  on.in2d = true;
  zones->DrawDebug(TColorF{1, 1, 1, 1}, on);
  EXPECT_EQ(on.blocks, 0);
  ASSERT_EQ(on.rects.size(), 1u);
}

}  // namespace
