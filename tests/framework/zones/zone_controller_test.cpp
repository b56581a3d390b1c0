// The "zone" package: declarations, registered types, look-ups by name,
// the search over zones and the controller's place among the core's
// singletons.
#include <gtest/gtest.h>

#include <limits>

#include "zones_fixture.h"

namespace {

using ZoneControllerTest = ZonesTest;

constexpr float kNoPath = std::numeric_limits<float>::max();

TEST_F(ZoneControllerTest, DeclarationsRunOnlyThroughMakeZones) {
  ASSERT_EQ(Run(L(), R"(
    pending = Zone{ name = "later", ZonePoint{ name = "p" } }
    MakeZones{
      Zone{ name = "garden", ZonePoint{ name = "gate", x = 10, y = 20 }, ZonePoint{ name = "well", x = 40, y = 60 },
            ZonePointConnection{ point1 = "gate", point2 = "well" } },
      Zone{ name = "house", ZonePoint{ name = "gate", x = 1, y = 1, enabled = false } },
      ZonePoint{ name = "stray" },
    })"),
            "");
  EXPECT_EQ(zones->FindZoneByName("later"), nullptr);
  EXPECT_EQ(Eval("zone.FindZoneByName('garden').name"), "garden");
  EXPECT_EQ(Eval("zone.FindPointByName('garden', 'well').GetPosition().y"), "60");
  EXPECT_EQ(Eval("zone.FindPointByName('house', 'gate').IsEnabled()"), "false");
  EXPECT_EQ(Eval("zone.FindPointByName('stray') == nil"), "true");
  EXPECT_EQ(Eval("zone.FindPointByName('garden', 'gate').GetConnectionToPoint("
                 "zone.FindPointByName('garden', 'well')).GetDistance()"),
            "50");
  EXPECT_EQ(Eval("table.getn(zone.GetZones())"), "2");
  ASSERT_EQ(Run(L(), "MakeZones{ pending }"), "");
  EXPECT_NE(zones->FindZoneByName("later"), nullptr);
}

TEST_F(ZoneControllerTest, ConnectionsInsideADeclarationSeeOnlyTheirZone) {
  ASSERT_EQ(Run(L(), R"(MakeZones{
      Zone{ name = "one", ZonePoint{ name = "a" } },
      Zone{ name = "two", ZonePoint{ name = "b", x = 3, y = 4 }, ZonePointConnection{ point1 = "a", point2 = "b" } },
    })"),
            "");
  auto a = zones->FindPoint("one", "a"), b = zones->FindPoint("two", "b");
  EXPECT_TRUE(a->GetConnections().empty());
  ASSERT_EQ(Run(L(), R"(MakeZones{ ZonePointConnection{ point1 = "a", point2 = "b" } })"), "");
  ASSERT_NE(a->GetConnectionToPoint(b), nullptr);
  // The search does not cross zones, even over a connection.
  ZoneController::Path path;
  EXPECT_EQ(zones->FindPath(a, b, path), kNoPath);
  EXPECT_TRUE(path.empty());
}

TEST_F(ZoneControllerTest, ASecondZoneOfTheSameNameReplacesTheFirst) {
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "z", ZonePoint{ name = "p" } } })"), "");
  auto first = zones->FindZoneByName("z");
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "z" } })"), "");
  EXPECT_NE(zones->FindZoneByName("z"), first);
  EXPECT_NE(first->FindPointByName("p"), nullptr);
}

TEST_F(ZoneControllerTest, MakingByTypeNameChecksTheKind) {
  EXPECT_EQ(zones->CreateZone("ZonePoint"), nullptr);
  EXPECT_EQ(zones->CreatePoint("BezierConnection"), nullptr);
  EXPECT_NE(zones->CreateConnection("CatMullRomConnection"), nullptr);
  EXPECT_EQ(Eval("zone.CreateZone('Zone') ~= nil"), "true");
  EXPECT_EQ(Eval("zone.AddZone('new', 'Nothing')"), "nil");
  EXPECT_EQ(zones->FindZoneByName("new"), nullptr);
  auto existing = zones->AddZone("kept", "Zone");
  EXPECT_EQ(zones->AddZone("kept", "Nothing"), existing);

  auto p = zones->AddZonePoint("pts", "p", TVec2{1, 2}, "ZonePoint");
  EXPECT_EQ(zones->AddZonePoint("pts", "p", TVec2{8, 9}, "ZonePoint"), p);
  EXPECT_EQ(p->GetPosition(), (TVec2{1, 2}));
  EXPECT_EQ(zones->AddZonePoint("fresh", "q", TVec2{}, "Zone"), nullptr);
  EXPECT_NE(zones->FindZoneByName("fresh"), nullptr);
  EXPECT_EQ(Eval("zone.AddZonePoint('pts', 'r', { 5, 6 }, 'ZonePoint').GetPosition().x"), "5");
}

TEST_F(ZoneControllerTest, FindPointByNameTakesNamesAsText) {
  zones->AddZonePoint("n", "12", TVec2{}, "ZonePoint");
  EXPECT_EQ(Eval("zone.FindPointByName(12).name"), "12");
  EXPECT_EQ(Eval("zone.FindPointByName({}) == nil"), "true");
  EXPECT_EQ(Eval("zone.FindPointByName('n', 12).name"), "12");
}

// Type names and zone names are values, never program text: a name made to
// break out of a quoted string defines a constructor of exactly that name
// and runs nothing.
TEST_F(ZoneControllerTest, TypeAndZoneNamesNeverBecomeLuaText) {
  const TString sly("Sly\"); injected = true; --");
  zones->RegisterZoneType(sly, &Zone::Create);
  EXPECT_EQ(Global(L(), "injected"), "nil");
  lua_pushlstring(L(), sly.CStr(), sly.Length());
  lua_gettable(L(), LUA_GLOBALSINDEX);
  ASSERT_TRUE(lua_isfunction(L(), -1));
  lua_setglobal(L(), "slyConstructor");
  ASSERT_EQ(Run(L(), "MakeZones{ slyConstructor{ name = 'x\"]] injected = true --' } }"), "");
  EXPECT_EQ(Global(L(), "injected"), "nil");
  EXPECT_NE(zones->FindZoneByName("x\"]] injected = true --"), nullptr);
}

TEST_F(ZoneControllerTest, AnErrorInsideADeclarationLeavesTheZoneAndTheRest) {
  ASSERT_EQ(Run(L(), R"(MakeZones{
      Zone{ name = "broken", ZonePoint{ name = "a" }, function() error("boom") end, ZonePoint{ name = "b" } },
      ZonePoint{ name = "outside" },
    })"),
            "");
  auto zone = zones->FindZoneByName("broken");
  ASSERT_NE(zone, nullptr);
  EXPECT_NE(zone->FindPointByName("b"), nullptr);
  // The declaration stack is empty again: look-ups search every zone.
  EXPECT_EQ(zones->ResolvePoint("a"), zone->FindPointByName("a"));
}

TEST_F(ZoneControllerTest, SearchesTakeTheTruncatedRouteAndResetPointsOutsideZones) {
  // d is made before b: expanding a gives d 3 (3.5 truncated) and b 1;
  // through b, d is stored at 1 + 1 = 2 < 3, so the route through b wins
  // although both are 3.5 long.
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "s",
      ZonePoint{ name = "a", x = 0, y = 0 }, ZonePoint{ name = "d", x = 3.5, y = 0 },
      ZonePoint{ name = "b", x = 1.75, y = 0 } } })"),
            "");
  auto a = zones->FindPoint("s", "a"), b = zones->FindPoint("s", "b"),
       d = zones->FindPoint("s", "d");
  auto ab = Join(a, b), bd = Join(b, d);
  Join(a, d);
  ZoneController::Path path;
  EXPECT_FLOAT_EQ(zones->FindPath(a, d, path), 3.5f);
  EXPECT_EQ(path, (ZoneController::Path{ab, bd}));
  EXPECT_EQ(d->GetDistance(), 2);

  // Start equal to target: 0, and the list keeps what it held.
  EXPECT_EQ(zones->FindPath(a, a, path), 0.0f);
  EXPECT_EQ(path.size(), 2u);

  // A disabled middle point blocks the only route.
  auto x = Point("line", "x", 0, 0), y = Point("line", "y", 5, 0), z = Point("line", "z", 10, 0);
  Join(x, y);
  Join(y, z);
  y->SetEnabled(false);
  EXPECT_EQ(zones->FindPath(x, z, path), kNoPath);
  EXPECT_TRUE(path.empty());

  // Points in no zone are searched, and searched again from clean marks.
  auto p = ZonePoint::Create(), q = ZonePoint::Create(), r = ZonePoint::Create();
  p->SetPosition(0, 0);
  q->SetPosition(0, 10);
  r->SetPosition(0, 30);
  Join(p, q);
  Join(q, r);
  EXPECT_FLOAT_EQ(zones->FindPath(p, r, path), 30.0f);
  EXPECT_FLOAT_EQ(zones->FindPath(r, p, path), 30.0f);
  EXPECT_EQ(path.size(), 2u);
}

TEST_F(ZoneControllerTest, TheCoreMakesTheControllerAndItsGlobalsGoWithIt) {
  EXPECT_EQ(Eval("type(zone)"), "table");
  EXPECT_EQ(Eval("type(MakeZones)"), "function");
  hadex.reset();
  EXPECT_EQ(ZoneController::Current(), nullptr);
  EXPECT_EQ(Global(scenes.script->GetState(), "zone"), "nil");
  EXPECT_EQ(Global(scenes.script->GetState(), "Lua_MakeZone"), "nil");
  EXPECT_EQ(Global(scenes.script->GetState(), "MakeZones"), "nil");
}

TEST_F(ZoneControllerTest, ZoneFilesAreRunByInitializeZones) {
  Put("assets/zones/yard.lua", R"(MakeZones{ Zone{ name = "yard", ZonePoint{ name = "tree" } } })");
  ASSERT_EQ(Run(L(), "zone.InitializeZones('zones/yard.lua')"), "");
  EXPECT_NE(zones->FindPoint("yard", "tree"), nullptr);
  ASSERT_EQ(Run(L(), "zone.ClearZones()"), "");
  EXPECT_EQ(zones->FindZoneByName("yard"), nullptr);
}

}  // namespace
