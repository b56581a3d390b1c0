#include <cmath>
#include <string>
#include <vector>

#include "core/particles/particle_functions.h"
#include "core/particles/particle_library_scripts.h"
#include "core/particles/particle_renderer_2d.h"
#include "core/platform/log/script_error_log.h"
#include "core/platform/settings/settings_keys.h"
#include "particle_fixture.h"

namespace {

// The value an expression gives a new particle: a member of four floats
// after the renderer's ten is initialised with it.
std::vector<float> InitValue(ParticleTest& test, std::unique_ptr<TLuaParticleSystem> system,
                             const std::string& expr, uint32_t width) {
  (void)test;
  const std::string script = "m = Allocate(4); SetNumParticles(1); m:Init(" + expr + ")";
  EXPECT_TRUE(system->LoadScript(TString(script.c_str())));
  system->CreateParticles(1);
  EXPECT_EQ(system->GetParticleCount(), 1u) << expr;
  const TParticleCollection& pool = system->Collection();
  const float* record = pool.Record(pool.FirstLive());
  return std::vector<float>(record + 10, record + 10 + width);
}

TEST_F(ParticleTest, TheLibraryIsCarriedPrecompiledAndStartsEveryState) {
  // The program carries the library as a chunk of its own Lua, so a new
  // state loads it without compiling anything.
  const EmbeddedScript* library = ParticleLibraryChunks().Find("lua/particles.lua");
  ASSERT_NE(library, nullptr);
  ASSERT_GT(library->text.size(), 4u);
  EXPECT_EQ(library->text.substr(0, 4), std::string_view("\x1bLua", 4));
  for (int i = 0; i < 2; ++i) {
    auto system = MakeSystem();
    EXPECT_EQ(Global(*system, "kBlendMultiplicative"), "4");
    EXPECT_EQ(Global(*system, "kBlendMode"), "blendmode");
    EXPECT_NE(Global(*system, "CreateValue").find("function"), std::string::npos);
  }
}

TEST_F(ParticleTest, FunctionsGiveTheirTableOfResults) {
  struct Case {
    const char* expr;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"Vec2(1, 2) + Vec2(3, 4)", {4, 6}},
      {"Vec2(5, 7) - Vec2(1, 2)", {4, 5}},
      {"Vec2(2, 4) * 0.5", {1, 2}},
      {"Vec2(2, 4) / 2", {1, 2}},
      {"-Vec2(1, 2)", {-1, -2}},
      {"fVec(1, 2)", {1, 2}},
      {"Vec3(1, 2, 3)[2]", {2}},
      {"fLess(1, 2)", {1}},
      {"fGreater(1, 2)", {0}},
      {"fLessEqual(2, 2)", {1}},
      {"fAge()", {0}},
      {"fTimeScale(Vec2(5, 5))", {0, 0}},
      {"fFade(0, 0, 1000, 10)", {0}},
      {"fFade(500, 0, 1000, 10)", {5}},
      {"fFade(2000, 0, 1000, 10)", {10}},
      {"fFade(-5, 0, 1000, 10)", {0}},
      {"fFade(5, 3, 1000)", {3}},
      {"fDistance(Vec2(0, 0), Vec2(3, 4))", {5}},
      {"fAlpha(Color(0.1, 0.2, 0.3, 1), 0.5)", {0.1f, 0.2f, 0.3f, 0.5f}},
      {"f2dRotation(0)", {1, 0}},
      {"fRange(Vec2(2, 2), Vec2(2, 2))", {2, 2}},
      {"fPick(Vec2(7, 8), Vec2(7, 8), Vec2(7, 8))", {7, 8}},
      {"fExpire(0)", {0}},
      {"fClosedCycle(0, 1, 1)", {0}},
      {"fOpenCycle(0, 1, 0)", {0}},
  };
  for (const Case& c : cases) {
    const std::vector<float> got =
        InitValue(*this, MakeSystem(), c.expr, static_cast<uint32_t>(c.expected.size()));
    ASSERT_EQ(got.size(), c.expected.size()) << c.expr;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.expr << " #" << i;
  }
}

TEST_F(ParticleTest, CyclesStepOncePerParticle) {
  auto system = MakeSystem("a = Allocate(1); b = Allocate(1); SetNumParticles(8);"
                           "a:Init(fClosedCycle(0, 1, 3)); b:Init(fOpenCycle(0, 1, 3))");
  system->CreateParticles(5);
  std::vector<float> closed, open;
  const TParticleCollection& pool = system->Collection();
  for (uint32_t i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.Next(i)) {
    closed.push_back(pool.Record(i)[10]);
    open.push_back(pool.Record(i)[11]);
  }
  EXPECT_EQ(closed, (std::vector<float>{0, 0.5f, 1, 0, 0.5f}));
  const float third = 1.0f / 3.0f;
  EXPECT_EQ(open, (std::vector<float>{0, third, 2 * third, 0, third}));
}

TEST_F(ParticleTest, CompilesValuesIntoPostfixLists) {
  auto system = MakeSystem();
  struct Case {
    const char* value;
    size_t instructions;
    const char* result;
  };
  const Case cases[] = {
      {"5", 1, "1"},
      {"{1, 2, 3}", 1, "3"},
      {"{1, 2, 3, 4, 5}", 0, "nil"},
      {"{7}", 0, "nil"},
      {"'text'", 0, "0"},
      {"pPosition + Vec2(1, 1)", 3, "2"},
      {"{1, pScale}", 3, "2"},
      {"CreateValue('nosuchtype', {1, 2})", 0, "0"},
  };
  for (const Case& c : cases) {
    const size_t before = system->CompileList().size();
    const std::string text = std::string("w = CompileParam(") + c.value + ")";
    ASSERT_TRUE(system->LoadScript(TString(text.c_str())));
    EXPECT_EQ(system->CompileList().size() - before, c.instructions) << c.value;
    EXPECT_EQ(Global(*system, "w"), c.result) << c.value;
  }
  ASSERT_TRUE(system->LoadScript("AccumulateAnimStream(); AccumulateAnimStream()"));
  EXPECT_TRUE(system->CompileList().empty());
  EXPECT_EQ(system->AnimList().size(), 8u);
  // The unregistered type was alerted.
  EXPECT_NE(LogText().find("Type not found: nosuchtype"), std::string::npos);
  // A member after the renderer's attributes.
  ASSERT_TRUE(system->LoadScript("m = Allocate(3); b, s = GetParticleMemberParts(m)"));
  EXPECT_EQ(Global(*system, "b"), "10");
  EXPECT_EQ(Global(*system, "s"), "3");
}

TEST_F(ParticleTest, SpawnsAnimatesAndExpiresPerTick) {
  auto system = MakeSystem("pLife = Allocate(1); SetNumParticles(10);"
                           "pLife:Anim(pLife + fTimeScale(1)); Anim(fExpire(fLess(0.05, pLife)));"
                           "function Update(s) CreateParticles(2) end");
  std::vector<uint32_t> counts;
  for (int i = 0; i < 5; ++i) {
    system->Update(20);
    counts.push_back(system->GetParticleCount());
  }
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 4, 4, 4, 4}));
  // Fractions carry over: half a particle a tick makes one every second tick.
  auto slow = MakeSystem("SetNumParticles(4); function Update(s) CreateParticles(0.5) end");
  std::vector<uint32_t> slowCounts;
  for (int i = 0; i < 4; ++i) {
    slow->Update(20);
    slowCounts.push_back(slow->GetParticleCount());
  }
  EXPECT_EQ(slowCounts, (std::vector<uint32_t>{1, 1, 2, 2}));
  // Without records nothing is made or counted.
  auto none = MakeSystem("SetNumParticles(0)");
  none->CreateParticles(5);
  EXPECT_EQ(none->GetParticleCount(), 0u);
  EXPECT_EQ(none->GetSpawnCounter(), 0.0f);
}

TEST_F(ParticleTest, AnExpiredRecordGoesToTheEndOfTheFreeList) {
  auto system = MakeSystem("SetNumParticles(2); Anim(fExpire(1))");
  system->CreateParticles(1);
  const TParticleCollection& pool = system->Collection();
  const uint32_t first = pool.FirstLive();
  system->AnimateParticles(16);
  EXPECT_EQ(system->GetParticleCount(), 0u);
  system->CreateParticles(1);
  EXPECT_NE(pool.FirstLive(), first);
}

TEST_F(ParticleTest, BadAccessesAreRefusedAndLogged) {
  // Reading past the record.
  auto reader = MakeSystem("m = Allocate(4); SetNumParticles(1); m:Init(pColor[12])");
  reader->CreateParticles(1);
  EXPECT_NE(LogText().find("Out of range parameter index [12]"), std::string::npos);
  // A member allocated after the records were made is outside them.
  auto late = MakeSystem("SetNumParticles(1); m = Allocate(4); m:Init(Color(1, 2, 3, 4))");
  late->CreateParticles(1);
  EXPECT_EQ(late->GetParticleCount(), 1u);
  EXPECT_NE(LogText().find("called after SetNumParticles"), std::string::npos);
  EXPECT_NE(LogText().find("Out of range member assignment"), std::string::npos);
  // A list deeper than the value stack.
  auto deep = MakeSystem(
      "big = Allocate(200); SetNumParticles(1); Init(fPick(big, big, big, big, big, big))");
  deep->CreateParticles(1);
  EXPECT_NE(LogText().find("Particle value stack full"), std::string::npos);
  // Too many records are cut to the limit; a record past 255 floats is refused.
  services->SetParticleLimit(100);
  auto many = MakeSystem("SetNumParticles(1e12); huge = Allocate(300)");
  EXPECT_EQ(many->Collection().GetRecordCount(), 100u);
  EXPECT_NE(LogText().find("at most 255 floats"), std::string::npos);
}

TEST_F(ParticleTest, ScriptsLoadFromFilesAndText) {
  auto system = MakeSystem();
  EXPECT_FALSE(system->LoadScript("nosuch/effect.lua"));
  AddFile("fx/spark.lua", "SetNumParticles(3); loaded = true");
  EXPECT_TRUE(system->LoadScript("fx/spark.lua"));
  EXPECT_EQ(Global(*system, "loaded"), "true");
  EXPECT_EQ(system->Collection().GetRecordCount(), 3u);
  system->SetAlpha(1.5f);
  EXPECT_EQ(system->GetAlpha(), 1.0f);
  system->SetAlpha(-1.0f);
  EXPECT_EQ(system->GetAlpha(), 0.0f);
}

// Update runs every frame: its fault reaches the log once, as the script
// host's lines do ("Lua error: <file>:<line>: ..."), and is counted after
// that, not written once a frame; also when its words carry a number that
// changes each frame, which is one fault with its numbers left out.
// Standard error names each fault once.
TEST_F(ParticleTest, AFailingUpdateIsLoggedOnceAsALuaErrorAndThenCounted) {
  AddFile("fx/broken.lua", "SetNumParticles(1)\nfunction Update(s)\n  local v = nil\n  v.x = s\nend\n");
  AddFile("fx/counting.lua",
          "SetNumParticles(1)\nfunction Update(s)\n  frames = (frames or 0) + 1\n"
          "  error('fails at frame ' .. frames)\nend\n");
  uint64_t now = 5000;
  ScriptErrorLog& errors = ScriptErrorLog::Global();
  errors.Clear();
  errors.SetClock([&now] { return now; });
  auto broken = MakeSystem();
  auto counting = MakeSystem();
  ASSERT_TRUE(broken->LoadScript("fx/broken.lua"));
  ASSERT_TRUE(counting->LoadScript("fx/counting.lua"));
  const size_t before = LogText().size();
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 60; ++frame, now += 16) {
    broken->Update(16);
    counting->Update(16);
  }
  now += 1000;
  errors.Flush();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string log = LogText().substr(before);
  const auto Occurrences = [](const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(Occurrences(log, "Lua error: "), 2) << log;
  EXPECT_EQ(Occurrences(log, ": Lua error: fx/broken.lua:4: attempt to index local `v' (a nil "
                             "value)\r\n"),
            1)
      << log;
  EXPECT_EQ(Occurrences(log, ": Lua error: fx/counting.lua:4: fails at frame 1\r\n"), 1) << log;
  EXPECT_EQ(Occurrences(log, "fx/counting.lua:4: fails at frame 1: the same error again 59 "
                             "times in the last second"),
            1)
      << log;
  EXPECT_EQ(Occurrences(log, "fails at frame 2"), 0) << log;
  EXPECT_EQ(said, "fx/broken.lua:4: attempt to index local `v' (a nil value)\n"
                  "fx/counting.lua:4: fails at frame 1\n");
  errors.Clear();
  errors.SetClock(nullptr);
}

TEST_F(ParticleTest, OwnStatesKeepTheirGlobalsApart) {
  auto a = MakeSystem("x = 1; function Update(s) seconds = s end");
  auto b = MakeSystem("x = 2");
  EXPECT_EQ(Global(*a, "x"), "1");
  EXPECT_EQ(Global(*b, "x"), "2");
  a->Update(16);
  EXPECT_EQ(Global(*a, "seconds"), "0.016");
}

TEST_F(ParticleTest, TheSharedStateCallsEachSystemsOwnUpdate) {
  settings.SetConfig(kSettingLpsOneScript, "1");
  auto a = MakeSystem("function Update(s) aCalls = (aCalls or 0) + 1 end");
  auto b = MakeSystem("function Update(s) bCalls = (bCalls or 0) + 1; SetNumParticles(1) end");
  EXPECT_EQ(a->GetState(), b->GetState());
  EXPECT_EQ(a->GetId(), 0u);
  EXPECT_EQ(b->GetId(), 1u);
  a->Update(16);
  b->Update(16);
  a->Update(16);
  EXPECT_EQ(Global(*a, "aCalls"), "2");
  EXPECT_EQ(Global(*a, "bCalls"), "1");
  // The functions left bound to a system that is gone answer with an error
  // instead of reaching it.
  auto c = MakeSystem("function Update(s) SetNumParticles(2) end");
  c.reset();
  a->LoadScript("function Update(s) SetNumParticles(2) end");
  a->Update(16);
  EXPECT_NE(LogText().find("is gone"), std::string::npos);
  EXPECT_EQ(Global(*a, "Update1"), Global(*b, "Update1"));
  b.reset();
  EXPECT_EQ(Global(*a, "Update1"), "nil");
}

// A particle script that guards its globals (a name nobody declared can be
// neither set nor read) governs its own code: the library's functions keep
// their values in globals past the guard (gravity's velocity member, the
// value nodes, the generator) and look at an unset one of theirs without
// meeting it; in the shared state a later system's script finds the library
// as it was. A script that gives its "Update" through the guard's "__index"
// has it called each tick.
TEST_F(ParticleTest, TheLibraryKeepsItsGlobalsPastAScriptsGuard) {
  constexpr const char* kGuard =
      "local given = {};"
      "setmetatable(_G, {"
      "  __newindex = function(t, k) error('no new globals: ' .. tostring(k), 2) end,"
      "  __index = function(t, k)"
      "    if k == 'Update' then"
      "      return function(s) rawset(_G, 'ticks', (rawget(_G, 'ticks') or 0) + 1) end"
      "    end;"
      "    error('no such global: ' .. tostring(k), 2)"
      "  end });";
  settings.SetConfig(kSettingLpsOneScript, "1");
  auto guarded = MakeSystem(
      std::string(kGuard) +
      "SetNumParticles(2); SetUpGravity(10); local g = NewParticleGenerator(); g(30, 16)");
  EXPECT_EQ(Global(*guarded, "pVelocity").rfind("userdata", 0), 0u)
      << Global(*guarded, "pVelocity");
  EXPECT_EQ(Global(*guarded, "ParticlesPerSecond").rfind("function", 0), 0u);
  auto later = MakeSystem("SetNumParticles(1); local life = Allocate(1); life:Init(Value(2) + 1)");
  EXPECT_EQ(Global(*later, "t").rfind("table", 0), 0u) << Global(*later, "t");
  EXPECT_EQ(LogText().find("no new globals"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("no such global"), std::string::npos) << LogText();

  settings.SetConfig(kSettingLpsOneScript, "0");
  auto given = MakeSystem(std::string(kGuard) + "rawset(_G, 'Update', nil)");
  given->Update(16);
  given->Update(16);
  EXPECT_EQ(Global(*given, "ticks"), "2");
}

TEST_F(ParticleTest, TheLibraryHelpersBehave) {
  auto system =
      MakeSystem("local t = NewTimeout(1); r = {}; for i = 1, 4 do r[i] = tostring(t(0.4)) end;"
                 "answers = table.concat(r, ',');"
                 "local g = NewParticleGenerator(); p = {}; for i = 1, 3 do p[i] = g(30, 16) end;"
                 "made = table.concat(p, ',');"
                 "SetBlendMode(kBlendAdditiveAlpha); SetRendererOption1('blendmode', 2.9)");
  EXPECT_EQ(Global(*system, "answers"), "false,false,false,true");
  EXPECT_EQ(Global(*system, "made"), "0,0,1");
  EXPECT_EQ(static_cast<T2dParticleRenderer&>(system->Renderer()).GetBlendMode(), 2);
  // Spawn without a "Create" raises after making the particles.
  ASSERT_TRUE(system->LoadScript("SetNumParticles(2); ok = pcall(Spawn, 1)"));
  EXPECT_EQ(Global(*system, "ok"), "false");
  EXPECT_EQ(system->GetParticleCount(), 1u);
}

}  // namespace
