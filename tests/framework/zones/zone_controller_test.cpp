// The "zone" package: declarations, registered types, look-ups by name,
// the search over zones and the controller's place among the core's
// singletons.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "core/platform/log/content_error.h"
#include "zones_fixture.h"

namespace {

using ZoneControllerTest = ZonesTest;

// What FindPath returns when there is no route. It is larger than the length of a usable route,
// whereas 0 means that start and target are the same point.
constexpr float kNoPath = std::numeric_limits<float>::max();

TEST_F(ZoneControllerTest, DeclarationsRunOnlyThroughMakeZones) {
  // The zone assigned to pending is only described, since it is built outside MakeZones. The two
  // points named gate belong to different zones and must not collide.
  ASSERT_EQ(Run(L(), R"(
    pending = Zone{ name = "later", ZonePoint{ name = "p" } }
    MakeZones{
      Zone{ name = "garden", ZonePoint{ name = "gate", x = 10, y = 20 }, ZonePoint{ name = "well", x = 40, y = 60 },
            ZonePointConnection{ point1 = "gate", point2 = "well" } },
      Zone{ name = "house", ZonePoint{ name = "gate", x = 1, y = 1, enabled = false } },
      ZonePoint{ name = "stray" },
    })"),
            "");
  // Running the file did not make this zone; the kept description does so once it is handed to
  // MakeZones further down.
  EXPECT_EQ(zones->FindZoneByName("later"), nullptr);
  EXPECT_EQ(Eval("zone.FindZoneByName('garden').name"), "garden");
  EXPECT_EQ(Eval("zone.FindPointByName('garden', 'well').GetPosition().y"), "60");
  EXPECT_EQ(Eval("zone.FindPointByName('house', 'gate').IsEnabled()"), "false");
  // A point listed directly in MakeZones belongs to no zone and is left out, while the zones
  // beside it are made.
  EXPECT_EQ(Eval("zone.FindPointByName('stray') == nil"), "true");
  // From (10, 20) to (40, 60) the offsets are 30 and 40, hence a length of 50.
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
  // While zone two is being declared, the name a is looked up in that zone alone, so the
  // connection finds no first point and is dropped.
  EXPECT_TRUE(a->GetConnections().empty());
  // Outside a zone the same declaration searches all zones and joins the two points.
  ASSERT_EQ(Run(L(), R"(MakeZones{ ZonePointConnection{ point1 = "a", point2 = "b" } })"), "");
  ASSERT_NE(a->GetConnectionToPoint(b), nullptr);
  // The search does not cross zones, even over a connection.
  ZoneController::Path path;
  EXPECT_EQ(zones->FindPath(a, b, path), kNoPath);
  EXPECT_TRUE(path.empty());
}

TEST_F(ZoneControllerTest, ASecondZoneOfTheSameNameReplacesTheFirst) {
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "z", ZonePoint{ name = "p" } } })"), "");
  // Holding the first zone keeps it alive after it is replaced, which lets the last check show
  // that its points stay in it and are not moved or cleared.
  auto first = zones->FindZoneByName("z");
  ASSERT_EQ(Run(L(), R"(MakeZones{ Zone{ name = "z" } })"), "");
  EXPECT_NE(zones->FindZoneByName("z"), first);
  EXPECT_NE(first->FindPointByName("p"), nullptr);
}

TEST_F(ZoneControllerTest, MakingByTypeNameChecksTheKind) {
  // ZonePoint is a registered type, but not a kind of zone. The makers answer null for a wrong
  // kind as they do for an unknown name.
  EXPECT_EQ(zones->CreateZone("ZonePoint"), nullptr);
  EXPECT_EQ(zones->CreatePoint("BezierConnection"), nullptr);
  EXPECT_NE(zones->CreateConnection("CatMullRomConnection"), nullptr);
  EXPECT_EQ(Eval("zone.CreateZone('Zone') ~= nil"), "true");
  EXPECT_EQ(Eval("zone.AddZone('new', 'Nothing')"), "nil");
  // A failed AddZone must not leave an empty zone under the requested name.
  EXPECT_EQ(zones->FindZoneByName("new"), nullptr);
  auto existing = zones->AddZone("kept", "Zone");
  // An existing zone is returned before the type is considered, so even an unknown type name does
  // no harm here.
  EXPECT_EQ(zones->AddZone("kept", "Nothing"), existing);

  auto p = zones->AddZonePoint("pts", "p", TVec2{1, 2}, "ZonePoint");
  // Adding a point under a name already in use returns the existing one and ignores the new
  // position, as the next check confirms.
  EXPECT_EQ(zones->AddZonePoint("pts", "p", TVec2{8, 9}, "ZonePoint"), p);
  EXPECT_EQ(p->GetPosition(), (TVec2{1, 2}));
  // The zone is made before the point's type is checked, so a failed call can still leave a new,
  // empty zone behind.
  EXPECT_EQ(zones->AddZonePoint("fresh", "q", TVec2{}, "Zone"), nullptr);
  EXPECT_NE(zones->FindZoneByName("fresh"), nullptr);
  EXPECT_EQ(Eval("zone.AddZonePoint('pts', 'r', { 5, 6 }, 'ZonePoint').GetPosition().x"), "5");
}

TEST_F(ZoneControllerTest, FindPointByNameTakesNamesAsText) {
  zones->AddZonePoint("n", "12", TVec2{}, "ZonePoint");
  // Lua converts numbers to text, so 12 finds the point named "12". A table has no such text and
  // gives nil instead of an error.
  EXPECT_EQ(Eval("zone.FindPointByName(12).name"), "12");
  EXPECT_EQ(Eval("zone.FindPointByName({}) == nil"), "true");
  EXPECT_EQ(Eval("zone.FindPointByName('n', 12).name"), "12");
}

// Type names and zone names are values, never program text: a name made to
// break out of a quoted string defines a constructor of exactly that name
// and runs nothing.
TEST_F(ZoneControllerTest, TypeAndZoneNamesNeverBecomeLuaText) {
  // The quote and bracket would end a quoted call if this name were pasted into Lua source, and
  // the rest would then set the global injected.
  const TString sly("Sly\"); injected = true; --");
  zones->RegisterZoneType(sly, &Zone::Create);
  EXPECT_EQ(Global(L(), "injected"), "nil");
  // The name is no valid Lua identifier, so the constructor is fetched with the name as a table
  // key and then stored under a plain global name that the next script can use.
  lua_pushlstring(L(), sly.CStr(), sly.Length());
  lua_gettable(L(), LUA_GLOBALSINDEX);
  ASSERT_TRUE(lua_isfunction(L(), -1));
  lua_setglobal(L(), "slyConstructor");
  // The zone's own name tries the same with both a quote and closing long brackets; it has to come
  // out unchanged as the name of the zone.
  ASSERT_EQ(Run(L(), "MakeZones{ slyConstructor{ name = 'x\"]] injected = true --' } }"), "");
  EXPECT_EQ(Global(L(), "injected"), "nil");
  EXPECT_NE(zones->FindZoneByName("x\"]] injected = true --"), nullptr);
}

TEST_F(ZoneControllerTest, AnErrorInsideADeclarationLeavesTheZoneAndTheRest) {
  // The function in the middle raises its error while the zone is being filled. Run still returns
  // an empty string, so the error stays within that one entry.
  ASSERT_EQ(Run(L(), R"(MakeZones{
      Zone{ name = "broken", ZonePoint{ name = "a" }, function() error("boom") end, ZonePoint{ name = "b" } },
      ZonePoint{ name = "outside" },
    })"),
            "");
  auto zone = zones->FindZoneByName("broken");
  ASSERT_NE(zone, nullptr);
  // Point b is declared after the failing entry, so finding it shows that the zone's remaining
  // entries were still carried out.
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
  // The order of these joins does not decide the search; the order in which the points were made
  // does.
  auto ab = Join(a, b), bd = Join(b, d);
  Join(a, d);
  ZoneController::Path path;
  // The returned length is the sum of the true lengths, 1.75 + 1.75 = 3.5. Only the marks on the
  // points are truncated, which is why d holds 2 below.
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
  // A failed search empties the list, unlike the search from a point to itself, which leaves it
  // alone. Callers that reuse a list have to tell the two apart by the returned value.
  EXPECT_TRUE(path.empty());

  // Points in no zone are searched, and searched again from clean marks.
  auto p = ZonePoint::Create(), q = ZonePoint::Create(), r = ZonePoint::Create();
  // These points were made directly and are held by no zone, so resetting the points of the zones
  // would not reach them.
  p->SetPosition(0, 0);
  q->SetPosition(0, 10);
  r->SetPosition(0, 30);
  Join(p, q);
  Join(q, r);
  EXPECT_FLOAT_EQ(zones->FindPath(p, r, path), 30.0f);
  // Searching back over the same points shows whether old marks remain: p still held distance 0
  // from the first search, and no route could improve on that. Both ways measure 10 + 20 = 30.
  EXPECT_FLOAT_EQ(zones->FindPath(r, p, path), 30.0f);
  EXPECT_EQ(path.size(), 2u);
}

TEST_F(ZoneControllerTest, TheCoreMakesTheControllerAndItsGlobalsGoWithIt) {
  EXPECT_EQ(Eval("type(zone)"), "table");
  EXPECT_EQ(Eval("type(MakeZones)"), "function");
  // Dropping the core takes the zone controller with it. The checks below read the globals through
  // the script object of scenes, whose Lua state is still there.
  hadex.reset();
  EXPECT_EQ(ZoneController::Current(), nullptr);
  EXPECT_EQ(Global(scenes.script->GetState(), "zone"), "nil");
  EXPECT_EQ(Global(scenes.script->GetState(), "Lua_MakeZone"), "nil");
  EXPECT_EQ(Global(scenes.script->GetState(), "MakeZones"), "nil");
}

TEST_F(ZoneControllerTest, ZoneFilesAreRunByInitializeZones) {
  // The file is written below assets, while InitializeZones takes the path without that folder.
  Put("assets/zones/yard.lua", R"(MakeZones{ Zone{ name = "yard", ZonePoint{ name = "tree" } } })");
  ASSERT_EQ(Run(L(), "zone.InitializeZones('zones/yard.lua')"), "");
  EXPECT_NE(zones->FindPoint("yard", "tree"), nullptr);
  ASSERT_EQ(Run(L(), "zone.ClearZones()"), "");
  EXPECT_EQ(zones->FindZoneByName("yard"), nullptr);
}

// A broken zone file is named once on standard error and in the log, with
// its file, the line of each fault and the reason; what can be read is kept.
TEST_F(ZoneControllerTest, ABrokenZoneFileIsNamedWithItsLineAndWhatCanBeReadIsKept) {
  // Each case gives a file's text, the start of the expected report and what must survive. A file
  // that does not compile runs nothing, so nothing is kept; one that fails while running keeps
  // what earlier MakeZones calls made, as yard in the misspelt case. A null text stands for a file
  // that does not exist.
  const struct {
    const char* what;
    const char* text;
    const char* said;  // the line on standard error begins with it
    std::vector<std::pair<const char*, const char*>> kept;  // zone, point
    const char* runscript;  // the script runner's own log line, or null
    int faults = 1;         // the lines on standard error
  } cases[] = {
      {"Lua that does not compile",
       "MakeZones{\n  Zone{ name = 'yard',\n    ZonePoint{ name = 'a' }\n    ZonePoint{ name = 'b' "
       "},\n  },\n}\n",
       "zones/bad.lua:4: ",
       {},
       "Runscript Error: [string \"zones/bad.lua\"]:4: "},
      {"a connection to a point that is not there",
       "MakeZones{\n  Zone{\n    name = 'yard',\n    ZonePoint{ name = 'gate' },\n    ZonePoint{ "
       "name = 'bench', x = 10 },\n"
       "    ZonePointConnection{ point1 = 'gate', point2 = 'bnech' },\n"
       "    BezierConnection{ point1 = 'bench', point2 = 'gate', control = { 'dip' } },\n  },\n}\n",
       "zones/bad.lua:6: ZonePointConnection names no point 'bnech' of zone 'yard' (point2); it is "
       "left out\n"
       "zones/bad.lua:7: BezierConnection names no point 'dip' of zone 'yard' (control 1); the "
       "curve goes without it",
       {{"yard", "gate"}, {"yard", "bench"}},
       nullptr,
       2},
      {"a misspelt declaration after a good table",
       "MakeZones{ Zone{ name = 'yard', ZonePoint{ name = 'gate' } } }\n"
       "MakeZones{\n  Zone{ name = 'field',\n    ZonePiont{ name = 'well' },\n  },\n}\n",
       "zones/bad.lua:4: attempt to call global `ZonePiont'",
       {{"yard", "gate"}},
       "Runscript Error: [string \"zones/bad.lua\"]:4: attempt to call global `ZonePiont'"},
      {"a point outside a zone",
       "MakeZones{\n  ZonePoint{ name = 'lost' },\n  Zone{ name = 'yard', ZonePoint{ name = 'gate' "
       "} },\n}\n",
       "zones/bad.lua:2: ZonePoint 'lost' is not inside a Zone; it is left out",
       {{"yard", "gate"}},
       nullptr},
      {"a declaration that fails",
       "MakeZones{\n  Zone{ name = 'yard',\n    function() error('no well here') end,\n    "
       "ZonePoint{ name = 'gate' },\n  },\n}\n",
       "zones/bad.lua:3: no well here",
       {{"yard", "gate"}},
       nullptr},
      {"a second point of the same name",
       "MakeZones{ Zone{ name = 'yard',\n  ZonePoint{ name = 'gate' },\n  ZonePoint{ name = "
       "'gate', x = 5 },\n} }\n",
       "zones/bad.lua:3: zone 'yard' has a second point named 'gate'",
       {{"yard", "gate"}},
       nullptr},
      {"a connection's curve that is none, kept to walk evenly",
       "MakeZones{ Zone{ name = 'yard', ZonePoint{ name = 'a' }, ZonePoint{ name = 'b', x = 3 },\n"
       "  ZonePointConnection{ point1 = 'a', point2 = 'b', interp = 'easeinoutquad' },\n"
       "  ZonePointConnection{ point1 = 'b', point2 = 'a', interp = 'EaseInQuad' } } }\n",
       "zones/bad.lua:2: warning: the connection's interp \"easeinoutquad\" is no easing curve "
       "(linear, cubic, easeinoutcubic, easeinquad, easeoutback, easeoutbounce, easeoutelastic): "
       "the walk goes evenly, as \"linear\"\n",
       {{"yard", "a"}, {"yard", "b"}},
       nullptr},
      {"faults of one line told apart by the digits of their names",
       "MakeZones{ Zone{ name = 'yard', ZonePoint{ name = 'p' }, ZonePointConnection{ point1 = "
       "'p', point2 = 'p1' }, ZonePointConnection{ point1 = 'p', point2 = 'p2' } } }\n",
       "zones/bad.lua:1: ZonePointConnection names no point 'p1' of zone 'yard' (point2); it is "
       "left out\n"
       "zones/bad.lua:1: ZonePointConnection names no point 'p2' of zone 'yard' (point2); it is "
       "left out",
       {{"yard", "p"}},
       nullptr,
       2},
      {"makers called without the place of their declaration",
       "Lua_MakeZonePoint('ZonePoint', { name = 'lost' })\n"
       "Lua_MakeZonePoint('ZonePoint', { name = 'gone' })\n",
       "zones/bad.lua:1: ZonePoint 'lost' is not inside a Zone; it is left out\n"
       "zones/bad.lua:2: ZonePoint 'gone' is not inside a Zone; it is left out",
       {},
       nullptr,
       2},
      {"no file",
       nullptr,
       "zones/bad.lua: the zone file cannot be opened",
       {},
       "Runscript Error: Failed to open script file: zones/bad.lua"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Several cases use the same zone and point names, so the zones of the case before have to go,
    // or they could pass for points kept by this one.
    ASSERT_EQ(Run(L(), "zone.ClearZones()"), "");
    // Without this the case with no file would find the text written by the case before it.
    std::filesystem::remove(mRoot + "/assets/zones/bad.lua");
    if (c.text != nullptr) Put("assets/zones/bad.lua", c.text);
    // Each case is another file under the same name: its faults are new.
    ForgetContentErrors();
    // The log keeps growing over the cases, so its length is noted here and only what was added
    // afterwards is examined.
    const std::string logBefore = LogText();
    testing::internal::CaptureStderr();
    // Faults in a zone file are reported, not raised: the Lua code that called InitializeZones
    // goes on as if nothing had happened.
    ASSERT_EQ(Run(L(), "zone.InitializeZones('zones/bad.lua')"), "");
    const std::string said = testing::internal::GetCapturedStderr();
    // Finding the text from position 0 backwards succeeds only at the very start, so this tests
    // for a prefix.
    EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    // Counting line ends catches extra reports that the prefix check would let through, and a
    // second report of the same fault.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.faults) << "a line a fault: " << said;
    const std::string log = LogText().substr(logBefore.size());
    const std::string first = said.substr(0, said.find('\n'));
    size_t times = 0;
    // Moving on by one character after each match counts every occurrence of the first reported
    // line, so a fault logged twice shows up as 2.
    for (size_t at = log.find(first); at != std::string::npos; at = log.find(first, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << "named once in the log: " << log;
    for (const auto& [zoneName, pointName] : c.kept)
      EXPECT_NE(zones->FindPoint(zoneName, pointName), nullptr) << zoneName << "/" << pointName;
    // The script runner's own line, the file run under its path as the chunk
    // name, beside the report.
    if (c.runscript != nullptr) {
      EXPECT_NE(log.find(c.runscript), std::string::npos) << log;
    } else {
      // Faults found while declarations are being carried out do not stop the script, so the
      // script runner has nothing to report.
      EXPECT_EQ(log.find("Runscript Error"), std::string::npos) << log;
    }
  }
  // What was kept of the connections: the good one joins its points.
  Put("assets/zones/bad.lua",
      "MakeZones{ Zone{ name = 'yard', ZonePoint{ name = 'a' }, ZonePoint{ name = 'b', x = 3 },\n"
      "  ZonePointConnection{ point1 = 'a', point2 = 'c' }, ZonePointConnection{ point1 = 'a', point2 = 'b' } } }\n");
  // The broken connection is expected to be reported again; capturing keeps that out of the test's
  // output, and the captured text is dropped.
  testing::internal::CaptureStderr();
  ASSERT_EQ(Run(L(), "zone.InitializeZones('zones/bad.lua')"), "");
  testing::internal::GetCapturedStderr();
  // The connection to the missing c comes first, so this also shows that dropping it does not
  // prevent the next one.
  EXPECT_TRUE(zones->PointsAreConnected(zones->FindPoint("yard", "a"), zones->FindPoint("yard", "b")));
}

// The sample game's zone file reads without a fault.
TEST_F(ZoneControllerTest, TheSampleGardenReadsWithoutAFault) {
  // Read in binary so that the copy placed in the test's own assets has the same bytes as the
  // sample's file.
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/zones/garden.lua", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Put("assets/zones/garden.lua", text.str());
  ASSERT_EQ(Run(L(), "zone.InitializeZones('zones/garden.lua')"), "");
  EXPECT_EQ(zones->GetReportedFaultCount(), 0);
  // A count of 0 alone would also fit an empty text, which is what a failed read of the sample
  // would leave. Finding a real point rules that out.
  EXPECT_NE(zones->FindPoint("garden", "well"), nullptr);
}

}  // namespace
