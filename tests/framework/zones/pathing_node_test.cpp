// The pathing node: timing of its travel, its events, queueing, pausing
// and turning.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/nodes/scene_context.h"
#include "framework/zones/pathing_node.h"
#include "zones_fixture.h"

namespace {

// Sets up a node on a small zone: a to b is 80 long, b to c is 60, and far is joined to nothing.
// The Lua callbacks append each event to a global list, so the tests can compare both which events
// came and their order.
class PathingNodeTest : public ZonesTest {
 protected:
  void SetUp() override {
    ZonesTest::SetUp();
    context = std::make_shared<VSceneContext>();
    context->platform = &platform;
    ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "walk",
        ZonePoint{ name = "a", x = 0, y = 0 }, ZonePoint{ name = "b", x = 80, y = 0 },
        ZonePoint{ name = "c", x = 80, y = 60 }, ZonePoint{ name = "far", x = 500, y = 500 },
        ZonePointConnection{ point1 = "a", point2 = "b" }, ZonePointConnection{ point1 = "b", point2 = "c" } } }
      events = {}
      callbacks = {
        ontravel = function(node, from, to) table.insert(events, "travel " .. from.name .. " " .. to.name) end,
        onnode = function(node, point) table.insert(events, "node " .. point.name) end,
        ondestination = function(node, point) table.insert(events, "destination " .. point.name) end,
      })"),
              "");
    // The cast needs no check because the factory passed here is the pathing node's own.
    node = std::static_pointer_cast<V2DPathingNode>(
        VSceneNode::CreateFromFactory(&V2DPathingNode::Create));
    node->SetSceneContext(context);
    lua_getglobal(L(), "callbacks");
    node->RegisterCallbackTable(VLuaTable::FromStack(L()));
  }
  void TearDown() override {
    // The node is let go while the base fixture's objects still stand.
    node.reset();
    ZonesTest::TearDown();
  }

  std::shared_ptr<ZonePoint> At(const char* name) { return zones->FindPoint("walk", name); }
  // One delivery of "move", `ms` after the previous one.
  void Frame(uint32_t ms) {
    // The clock has to advance before the step, since the node's progress follows from the time
    // between two deliveries.
    mNow += ms;
    StepBeforeDraw();
  }
  // Joins the events since the last call and empties the list. Tests also call it without using
  // the result, to drop the events of their preparation.
  std::string Events() {
    EXPECT_EQ(Run(L(), "_events = table.concat(events, ', ') events = {}"), "");
    return Global(L(), "_events");
  }

  std::shared_ptr<VSceneContext> context;
  std::shared_ptr<V2DPathingNode> node;
};

TEST_F(PathingNodeTest, ADirectTravelStandsOnThePointAndArrivesAtTheNextFrame) {
  ASSERT_TRUE(node->TravelTo(At("b"), true));
  EXPECT_EQ(node->GetPosition(), (TVec2{80, 0}));
  // A node that has not stood anywhere yet reports the target as its starting point too. The
  // travel event comes at once, while the arrival waits for the next delivery.
  EXPECT_EQ(Events(), "travel b b");
  Frame(16);
  EXPECT_EQ(Events(), "destination b");
  EXPECT_FALSE(node->IsMoving());
  // To where it stands: the same, without "onnode".
  node->TravelTo(At("b"), false);
  Frame(16);
  EXPECT_EQ(Events(), "travel b b, destination b");
}

// Velocity 0.5 over a length of 80: the far end after 160 ms.
TEST_F(PathingNodeTest, TheFarEndIsReachedWhenTheElapsedTimesAddUpToLengthOverVelocity) {
  node->TravelTo(At("a"), true);
  // This frame completes the direct placing on a, so that the next travel starts from a node at
  // rest.
  Frame(16);
  Events();
  node->TravelTo(At("b"), false);
  EXPECT_EQ(node->GetPath().size(), 1u);
  // Steps of a quarter of the way each (40 ms at 0.5 over 80).
  for (int i = 0; i < 3; ++i) Frame(40);
  // Each frame covers 40 * 0.5 = 20 units, a quarter of 80, so three of them lead to x = 60.
  EXPECT_EQ(node->GetPosition(), (TVec2{60, 0}));
  EXPECT_EQ(Events(), "travel a b");
  Frame(40);  // progress lands on 1 exactly: placed at the end, reported next
  EXPECT_EQ(node->GetPosition(), (TVec2{80, 0}));
  EXPECT_EQ(Events(), "");
  Frame(16);
  EXPECT_EQ(Events(), "node b, destination b");
  EXPECT_EQ(node->GetCurrentPoint(), At("b"));
  // Carried past the end: arrival in that very delivery.
  node->TravelTo(At("a"), false);
  Events();
  // Each frame adds 100 * 0.5 / 80 = 0.625, so the second brings progress to 1.25. The node must
  // still stop on a, not run on to x = -20.
  Frame(100);
  Frame(100);
  EXPECT_EQ(Events(), "node a, destination a");
  EXPECT_EQ(node->GetPosition(), (TVec2{0, 0}));
}

TEST_F(PathingNodeTest, APointInsideThePathPassesWithoutAnEvent) {
  node->TravelTo(At("a"), true);
  Frame(16);
  Events();
  node->TravelTo(At("c"), false);
  ASSERT_EQ(node->GetPath().size(), 2u);
  // The way is 80 + 60 = 140 units at 15 a frame, about ten frames. The limit of 20 ends the loop
  // if the node never arrives.
  for (int i = 0; i < 20 && node->IsMoving(); ++i) Frame(30);
  EXPECT_EQ(Events(), "travel a c, node c, destination c");
  EXPECT_EQ(node->GetPosition(), (TVec2{80, 60}));
}

TEST_F(PathingNodeTest, QueuedPointsAreTakenInTurnAndTheFrontFlagGoesFirst) {
  node->TravelTo(At("a"), true);
  Frame(16);
  Events();
  node->TravelTo(At("b"), false);
  // QueueMovePoint reads its arguments from the Lua stack: an optional zone name, the point's name
  // and an optional flag for the front of the queue.
  lua_pushstring(L(), "walk");
  lua_pushstring(L(), "a");
  EXPECT_TRUE(node->QueueMovePoint(L()));
  // The arguments stay on the stack after the call, so they are cleared before the next set is
  // pushed.
  lua_settop(L(), 0);
  // Queued after a but with the front flag, c is visited first.
  lua_pushstring(L(), "c");
  lua_pushboolean(L(), 1);
  EXPECT_TRUE(node->QueueMovePoint(L()));
  lua_settop(L(), 0);
  lua_pushstring(L(), "nowhere");
  EXPECT_FALSE(node->QueueMovePoint(L()));
  lua_settop(L(), 0);
  // The loop relies on IsMoving staying true between one destination and the next queued one. The
  // whole way is 80 + 60 + 140 = 280 units at 25 a frame, well within the limit.
  for (int i = 0; i < 60 && node->IsMoving(); ++i) Frame(50);
  EXPECT_EQ(Events(), "travel a b, node b, destination b, travel b c, node c, destination c, "
                      "travel c a, node a, destination a");
  EXPECT_TRUE(node->IsQueueEmpty());
}

TEST_F(PathingNodeTest, PausingStopsWhereTheNodeIsAndGoesOnFromThere) {
  node->TravelTo(At("a"), true);
  Frame(16);
  node->TravelTo(At("b"), false);
  Frame(40);
  node->PauseMovement(true);
  Frame(40);
  const TVec2 stopped = node->GetPosition();
  // Only the frame before the pause counts: 40 * 0.5 = 20 units.
  EXPECT_NEAR(stopped.x, 20.0f, 1e-3f);
  EXPECT_FALSE(node->IsMoving());
  Frame(40);
  EXPECT_EQ(node->GetPosition(), stopped);
  node->PauseMovement(false);
  Frame(40);
  // One frame after resuming adds 20 more units. Had the paused time been made up, the node would
  // be further on than x = 40.
  EXPECT_NEAR(node->GetPosition().x, 40.0f, 1e-3f);
}

TEST_F(PathingNodeTest, TurningTakesLimitedStepsTheShortWayRound) {
  node->SetTurning(0.1f);
  node->SetFacing(TVec2{1, 0}, true);
  EXPECT_EQ(node->GetAngle(), 0.0f);
  // Without the flag for an immediate turn only the wanted direction is set; the angle follows
  // through UpdateFacing.
  node->SetFacing(TVec2{0, 1}, false);
  int calls = 0;
  while (node->GetAngle() != V2DPathingNode::kHalfPi && calls < 100) {
    node->UpdateFacing(false);
    ++calls;
  }
  // A quarter turn of about 1.5708 takes 15 full steps of 0.1 and a shorter sixteenth. That last
  // step lands on the target itself, which is why the loop can compare for exact equality.
  EXPECT_EQ(calls, 16);
  // Just below pi to just above -pi: across pi, wrapping into [-pi, pi].
  node->SetFacing(TVec2{-1.0f, 0.05f}, true);
  const float before = node->GetAngle();
  // The two directions lie about 0.05 on either side of pi, so the short way is just under 0.1 and
  // one step covers it. The long way round would have left the angle positive.
  node->SetFacing(TVec2{-1.0f, -0.05f}, false);
  node->UpdateFacing(false);
  EXPECT_LT(node->GetAngle(), 0.0f);
  EXPECT_GT(node->GetAngle(), -3.1416f);
  EXPECT_GT(before, 3.0f);
  // With no limit the angle takes the direction at once.
  node->SetTurning(0.0f);
  node->SetFacing(TVec2{0, -1}, false);
  node->UpdateFacing(false);
  EXPECT_FLOAT_EQ(node->GetAngle(), -V2DPathingNode::kHalfPi);
}

TEST_F(PathingNodeTest, RotateFacingTurnsTheNodeLessItsPicturesOwnDirection) {
  node->SetRotateFacing(true, V2DPathingNode::kHalfPi);
  node->TravelTo(At("a"), true);
  Frame(16);
  node->TravelTo(At("b"), false);
  Frame(16);
  Frame(16);
  // Travel from a to b points along angle 0, and subtracting the picture's own quarter turn leaves
  // a rotation of -kHalfPi.
  EXPECT_FLOAT_EQ(node->GetRotation(), -V2DPathingNode::kHalfPi);
}

TEST_F(PathingNodeTest, AConnectionOfNoLengthIsCrossedAtOnce) {
  auto here = Point("walk", "here", 80, 0);
  // The new point shares b's position, so the connection has length 0 and progress cannot be
  // worked out by dividing by it.
  Join(At("b"), here);
  node->TravelTo(At("b"), true);
  Frame(16);
  Events();
  node->TravelTo(here, false);
  Frame(16);
  Frame(16);
  EXPECT_EQ(Events(), "travel b here, node here, destination here");
  EXPECT_EQ(node->GetPosition(), (TVec2{80, 0}));
}

TEST_F(PathingNodeTest, WithoutTheControllerTravelIsRefused) {
  // The point is fetched first because the look-up needs the controller, which goes away with
  // hadex.
  auto b = At("b");
  hadex.reset();
  EXPECT_FALSE(node->TravelTo(b, false));
}

}  // namespace

namespace {

// Declared in a scene: the description places the node, its callbacks
// receive the events from then on, and saving writes the points by name.
class DeclaredPathingNodeTest : public PathingNodeTest {
 protected:
  void SetUp() override {
    PathingNodeTest::SetUp();
    controller = std::make_unique<VSceneController>(scenes);
    // The scene's Lua can only name PathingNode2D once the zone node types are registered with
    // this controller.
    RegisterZoneNodeTypes([this](const std::string& name, VSceneNode::Factory factory) {
      controller->RegisterNodeType(name, factory);
    });
    controller->SetSceneContext(context);
    root = VSceneNode::CreateFromFactory(&V2DNode::Create);
    root->SetSceneContext(context);
  }
  void TearDown() override {
    // Released in reverse order of creation: the nodes, then the controller, then what the base
    // fixture holds.
    root.reset();
    controller.reset();
    PathingNodeTest::TearDown();
  }

  std::unique_ptr<VSceneController> controller;
  VSceneNode::NodePtr root;
};

TEST_F(DeclaredPathingNodeTest, ADescribedPointPlacesTheNodeAndIsSavedByName) {
  ASSERT_TRUE(controller->DoLuaString(
      root, TString(R"(MakeScene{ PathingNode2D{ name = "walker", point = "b", velocity = 0.25,
      rotatefacing = true, facing = 1,
      ondestination = function(node, point) table.insert(events, "declared at " .. point.name) end } })")))
      << LogText();
  auto walker = V2DPathingNode::CastFrom(root->FindChildByName("walker"));
  ASSERT_TRUE(walker);
  EXPECT_EQ(walker->GetPosition(), (TVec2{80, 0}));
  EXPECT_EQ(walker->GetCurrentPoint(), At("b"));
  EXPECT_EQ(Events(), "");  // its "ontravel" came before the description's callbacks
  Frame(16);
  EXPECT_EQ(Events(), "declared at b");
  const std::string saved = controller->SaveNode(*walker, 0, false, 2).CStr();
  // The comma before point and zone matters: without it the text would also be found inside
  // lastpoint and lastzone.
  for (const char* part :
       {",point=\"b\"", "lastpoint=\"b\"", ",zone=\"walk\"", "lastzone=\"walk\"", "velocity=0.25"})
    EXPECT_NE(saved.find(part), std::string::npos) << part << " in " << saved;
  // The node has arrived, so no destination is saved, and the two facing settings from the
  // description are not written either. Searching for "facing" alone would also find
  // "rotatefacing".
  for (const char* absent : {"destpoint", "rotatefacing", "facing"})
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent << " in " << saved;
}

}  // namespace
