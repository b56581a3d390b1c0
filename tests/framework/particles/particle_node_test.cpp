/*
 * Drives a 2D particle node through its life: systems are created from Lua descriptions, stepped
 * by the scene's clock, fed by named data sources and finally drawn. A description supplies
 * variables and sources, then its script sets up the particles. Updates and draws refresh the
 * node's own "dLocus" source, from which scripts take the starting point. Results are read
 * straight from the particle records, where floats 0 and 1 hold the position and a script's first
 * allocated member begins at float 10. The last tests run the sample's effect scripts and count
 * bright pixels in the rendered picture.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../widgets/widget_fixture.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_services.h"
#include "framework/particles/data_source_functions.h"
#include "framework/particles/particle_assembly.h"
#include "framework/particles/particle_node.h"
#include "framework/scene/description/scene_description.h"

namespace {

// A particle node under the fixture's root, on particle services assembled
// for the fixture's scene, with a Lua world for descriptions.
class ParticleNodeTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The callback notes the type name and drops the factory, so the node below is made directly
    // from V2DParticleNode::Create. The services must be assembled before that.
    services = AssembleParticles(settings, *scene,
                                 [this](const std::string& name, VSceneNode::Factory factory) {
                                   registered.push_back(name);
                                   (void)factory;
                                 });
    node = std::static_pointer_cast<V2DParticleNode>(
        VSceneNode::CreateFromFactory(&V2DParticleNode::Create));
    root->AddChild(node);
  }
  // Lets go in the reverse order of SetUp: the node first, then the services, and the scene they
  // were assembled for last.
  void TearDown() override {
    node.reset();
    services.reset();
    WidgetTest::TearDown();
  }
  // Takes a Lua table as text and hands it to the node, the same path a scene description uses for
  // one system.
  void Add(const std::string& description) {
    const std::shared_ptr<VLuaTable> table = Table(world.get(), description);
    ASSERT_TRUE(table);
    node->AddParticleSystem(*table);
  }
  // A global of the system's script state, as text.
  static std::string Global(TLuaParticleSystem& system, const char* name) {
    return LuaGlobal(system.GetState(), name);
  }
  // The first live particle's floats from `first` on.
  static std::vector<float> Record(const TLuaParticleSystem& system, uint32_t first,
                                   uint32_t count) {
    const TParticleCollection& pool = system.Collection();
    // With no live particle the result is empty, so a comparison with expected values fails
    // instead of reading a record that does not exist.
    if (pool.FirstLive() == TParticleCollection::kNone) return {};
    const float* record = pool.Record(pool.FirstLive());
    return std::vector<float>(record + first, record + first + count);
  }

  LuaWorld world;
  std::shared_ptr<TParticleServices> services;
  std::vector<std::string> registered;
  std::shared_ptr<V2DParticleNode> node;
};

TEST_F(ParticleNodeTest, TheAssemblyRegistersTheNodeType) {
  EXPECT_EQ(registered, (std::vector<std::string>{"ParticleNode2D"}));
  // The scene shares the very object that the assembly returned.
  EXPECT_EQ(scene->particles, services);
}

TEST_F(ParticleNodeTest, DescriptionsGiveSourcesAndValues) {
  // The script uses `speed`, `a` and `dLocus` while it loads, so the variables and sources must be
  // in place before it runs.
  AddFile("fx/probe.lua",
          "m = Allocate(2); SetNumParticles(2); seenSpeed = speed; m:Init(a + dLocus)");
  // The odd entries are deliberate: a numeric key among the variables, sizes of 256 and 257, and a
  // bare 3 where a source table belongs. None of them may keep the valid entries from being read.
  Add("{ name = 'probe', file = 'fx/probe.lua', vars = { speed = 7, [1] = 'skipped' },"
      "  datasources = { { name = 'a', size = 2, data = { 5 } }, { name = 'wide', size = 257 },"
      "                  { name = 'none', size = 256 }, { name = 'dLocus', size = 4, data = { 9, "
      "9, 9, 9 } }, 3 } }");
  const V2DParticleNode::SystemPtr system = node->FindParticleSystem("probe");
  ASSERT_TRUE(system);
  EXPECT_EQ(Global(*system, "seenSpeed"), "7");
  const std::shared_ptr<VDataSource> a = node->FindDataSource("probe", "a");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetWidth(), 2);
  EXPECT_EQ(a->GetValue(0), 5.0f);
  // Just one value was given for two components, and the rest is filled with 0.
  EXPECT_EQ(a->GetValue(1), 0.0f);
  // The widths behave as a size kept to its low byte: 257 leaves 1, and 256 leaves 0, which makes
  // no source at all.
  EXPECT_EQ(node->FindDataSource("probe", "wide")->GetWidth(), 1);
  EXPECT_FALSE(node->FindDataSource("probe", "none"));
  // The node's own "dLocus" replaced the described one.
  EXPECT_EQ(node->FindDataSource("probe", "dLocus")->GetWidth(), 2);
  system->CreateParticles(1);
  // The node stands at the origin, so its locus adds nothing to `a` and the member starts as (5,
  // 0).
  EXPECT_EQ(Record(*system, 10, 2), (std::vector<float>{5, 0}));
  // Missing names or files add nothing.
  Add("{ name = 'nofile' }");
  Add("{ file = 'fx/probe.lua' }");
  EXPECT_EQ(node->SystemCount(), 1u);
}

TEST_F(ParticleNodeTest, TheNodeStepsItsSystemsWhileVisible) {
  AddFile("fx/steady.lua", "SetNumParticles(50); function Update(s) CreateParticles(1) end");
  Add("{ name = 'steady', file = 'fx/steady.lua' }");
  const V2DParticleNode::SystemPtr system = node->FindParticleSystem("steady");
  // Having a system is enough to start the timed update; nothing has been drawn yet.
  EXPECT_TRUE(node->IsUpdating());
  Step(20);
  Step(20);
  // Each step of 20 gives one Update call, and the script makes one particle per call.
  EXPECT_EQ(system->GetParticleCount(), 2u);
  node->SetVisible(false);
  Step(20);
  EXPECT_EQ(system->GetParticleCount(), 2u);
  // Hiding freezes the systems but keeps the timer alive, so showing the node again needs no
  // restart.
  EXPECT_TRUE(node->IsUpdating());
  node->SetVisible(true);
  // Removing every system ends the timed update at its next wake.
  node->RemoveParticleSystem(TString());
  Step(20);
  EXPECT_FALSE(node->IsUpdating());
}

TEST_F(ParticleNodeTest, DrawingFeedsTheEmitterAndScale) {
  // An empty file name gives a system without a script, which still gets the node's own sources.
  node->CreateParticleSystem("s", TString());
  node->SetMatrix(100, 50, 2, 3, 0);
  node->Draw(node->DrawSpec(), nullptr);
  // The pointer is fetched once and read again after the second draw, so this also checks that
  // drawing updates the source in place instead of replacing it.
  const std::shared_ptr<VDataSource> locus = node->FindDataSource("s", "dLocus");
  EXPECT_EQ(locus->GetValue(0), 100.0f);
  EXPECT_EQ(locus->GetValue(1), 50.0f);
  EXPECT_EQ(node->FindDataSource("s", "dScale")->GetValue(0), 2.0f);
  // A relative node feeds (0, 0) as the locus, whatever its place in the scene.
  node->SetAbsolute(false);
  node->Draw(node->DrawSpec(), nullptr);
  EXPECT_EQ(locus->GetValue(0), 0.0f);
}

// A burst made on the first update, before the node was ever drawn, starts
// where the node stands (under a moved parent too), not at the corner.
TEST_F(ParticleNodeTest, ABurstBeforeTheFirstDrawStartsAtTheNode) {
  // `done` is a local that Update keeps between calls, so the burst happens on the first update
  // alone.
  AddFile("fx/burst.lua",
          "SetNumParticles(4); pPosition:Init(dLocus);"
          "local done = false; function Update(s) if not done then CreateParticles(1); done = true end end");
  const auto parent = std::static_pointer_cast<V2DNode>(VSceneNode::CreateFromFactory(&V2DNode::Create));
  root->AddChild(parent);
  parent->SetMatrix(30, 40, 1, 1, 0);
  // The node leaves the root before it joins the new parent. The fixture's own reference keeps it
  // alive in between.
  root->RemoveChild(node);
  parent->AddChild(node);
  node->SetMatrix(100, 50, 1, 1, 0);
  Add("{ name = 'burst', file = 'fx/burst.lua' }");
  const V2DParticleNode::SystemPtr system = node->FindParticleSystem("burst");
  ASSERT_TRUE(system);
  // The locus is already filled when the system is added: 30 from the parent plus 100 from the
  // node.
  EXPECT_EQ(node->FindDataSource("burst", "dLocus")->GetValue(0), 130.0f);
  // Moved after the system was added and before anything was drawn.
  node->SetMatrix(200, 60, 1, 1, 0);
  Step(20);
  ASSERT_EQ(system->GetParticleCount(), 1u);
  // The update has to refresh the locus before it runs the script. The parent's (30, 40) plus the
  // new (200, 60) gives (230, 100), while a value left from the adding would give x = 130.
  EXPECT_EQ(Record(*system, 0, 2), (std::vector<float>{230, 100}));
}

TEST_F(ParticleNodeTest, AScriptThatDoesNotCompileLeavesAnEmptySystem) {
  // The first two calls are valid Lua, but a chunk that fails to compile does not run in part.
  // That is why the record count stays 0 and not 4.
  AddFile("fx/bad.lua", "SetNumParticles(4) CreateParticles(2) this is not Lua");
  Add("{ name = 'bad', file = 'fx/bad.lua' }");
  Add("{ name = 'missing', file = 'fx/missing.lua' }");
  for (const char* name : {"bad", "missing"}) {
    const V2DParticleNode::SystemPtr system = node->FindParticleSystem(name);
    // A failed or absent script still leaves a system under its name, so callers can find it and
    // step it.
    ASSERT_TRUE(system) << name;
    Step(20);
    EXPECT_EQ(system->GetParticleCount(), 0u) << name;
    EXPECT_EQ(system->Collection().GetRecordCount(), 0u) << name;
  }
  DrawScene();
  // The middle of the picture has the same colour as the corner, so the empty systems drew nothing
  // there.
  EXPECT_EQ(Rgb(160, 120), Rgb(0, 0));
}

TEST_F(ParticleNodeTest, OnlyARelativeNodeSavesItsFlag) {
  node->CreateParticleSystem("s", TString());
  VSceneDescription saved;
  node->WriteDescription(saved);
  // A new node is absolute, and that default is left out of the saved description. So are its
  // systems, although one exists here.
  EXPECT_EQ(saved.Find("absolute"), nullptr);
  EXPECT_EQ(saved.Find("system"), nullptr);
  node->SetAbsolute(false);
  VSceneDescription relative;
  node->WriteDescription(relative);
  ASSERT_NE(relative.Find("absolute"), nullptr);
  EXPECT_EQ(std::get<bool>(*relative.Find("absolute")), false);
}

TEST_F(ParticleNodeTest, LuaMethodsSetValuesAndSources) {
  node->CreateParticleSystem("s", TString());
  lua_State* L = world.get();
  Publish(L, "n", *node);
  // The calls pair what is accepted with what is refused: a table value is taken, while an unknown
  // system, a function as a value and an unknown source each return false without raising an
  // error.
  EXPECT_EQ(RunLua(L, "r1 = n.SetParticleSystemValue('s', 'x', { 1, 2 })"
                      "r2 = n.SetParticleSystemValue('t', 'x', 1)"
                      "r3 = n.SetParticleSystemValue('s', 'y', function() end)"
                      "r4 = n.UpdateDataSource('s', 'dScale', 4, 5, 6)"
                      "r5 = n.UpdateDataSource('s', 'nosuch', 1)"),
            "");
  EXPECT_EQ(LuaGlobal(L, "r1"), "true");
  EXPECT_EQ(LuaGlobal(L, "r2"), "false");
  EXPECT_EQ(LuaGlobal(L, "r3"), "false");
  EXPECT_EQ(LuaGlobal(L, "r4"), "true");
  EXPECT_EQ(LuaGlobal(L, "r5"), "false");
  // Index 1 is the second of the values 4, 5, 6.
  EXPECT_EQ(node->FindDataSource("s", "dScale")->GetValue(1), 5.0f);
  // Leaving out the values is a misuse of the method, so it raises a script error rather than
  // returning false.
  EXPECT_NE(RunLua(L, "n.UpdateDataSource('s')").find("Invalid parameters to 'UpdateDataSource'"),
            std::string::npos);
  EXPECT_NE(RunLua(L, "n.SetParticleSystemValue('s', 'x')")
                .find("Invalid parameters to 'SetParticleSystemValue'"),
            std::string::npos);
  // Called without a name, the method removes every system.
  EXPECT_EQ(RunLua(L, "n.RemoveParticleSystem()"), "");
  EXPECT_EQ(node->SystemCount(), 0u);
}

TEST_F(ParticleNodeTest, ASystemKeepsTheSourcesItWasGiven) {
  AddFile("fx/reader.lua", "m = Allocate(1); SetNumParticles(4); m:Anim(fXComponent(a))");
  Add("{ name = 'r', file = 'fx/reader.lua', datasources = { { name = 'a', size = 2, data = { 3, 4 "
      "} } } }");
  // This reference keeps the system usable after the node has removed it.
  const V2DParticleNode::SystemPtr system = node->FindParticleSystem("r");
  system->CreateParticles(1);
  // Replaced and then removed with its group: the system reads the source it holds.
  const float values[2] = {8, 9};
  // The new source takes the name "a" in the node, but the script bound the old one when it was
  // loaded. Animating therefore still gives 3, where a lookup by name would give 8 or find
  // nothing.
  node->AddDataSource("r", "a", 2, values);
  node->RemoveParticleSystem("r");
  system->AnimateParticles(20);
  EXPECT_EQ(Record(*system, 10, 1), (std::vector<float>{3}));
}

TEST_F(ParticleNodeTest, DataSourceFunctionsGiveTheirResults) {
  struct Case {
    const char* expr;
    int runs;
    std::vector<float> expected;  // the member's value after each new particle
  };
  // Over 0 to 360 in 4 steps both cycles advance by 90 per particle. The open one wraps before it
  // reaches 360, the closed one gives 360 and then wraps. With 0 steps the value stays at the
  // start. Operands of different widths give 0 in fMin, and fIf takes its second argument for 0.5
  // and its third for 0.
  const Case cases[] = {
      {"fGOpenCycle(0, 360, 4)", 5, {0, 90, 180, 270, 0}},
      {"fGClosedCycle(0, 360, 4)", 6, {0, 90, 180, 270, 360, 0}},
      {"fGOpenCycle(5, 360, 0)", 2, {5, 5}},
      {"fGOpenCycle(2)", 1, {2}},
      {"fMin(3, 3)", 1, {3}},
      {"fMax(2, 5)", 1, {5}},
      {"fMin(Vec2(1, 2), 1)", 1, {0}},
      {"fAbs(-4)", 1, {4}},
      {"fSin(0)", 1, {0}},
      {"fCos(0)", 1, {1}},
      {"fIf(0, 1, 2)", 1, {2}},
      {"fIf(0.5, 1, 2)", 1, {1}},
      {"fLen(-3)", 1, {-3}},
      {"fLen(Vec2(3, 4))", 1, {5}},
      {"fLen(Vec3(3, 4, 5))", 1, {-1}},
      {"fXComponent(Vec3(7, 8, 9))", 1, {7}},
      {"fYComponent(Vec2(7, 8))", 1, {8}},
      {"fXComponent(6)", 1, {-1}},
  };
  int number = 0;
  for (const Case& c : cases) {
    // Every case gets a system of its own, so a cycle starts afresh and no earlier particles are
    // in the list.
    const TString name = TString::Format("case%d", number++);
    const V2DParticleNode::SystemPtr system = node->CreateParticleSystem(name, TString());
    // The member is first set to -1, so an expression that sets nothing shows as -1. The pool of 8
    // leaves room for the longest case, 6 particles, all alive at once.
    const std::string script =
        std::string("m = Allocate(1); SetNumParticles(8); m:Init(-1); m:Init(") + c.expr + ")";
    system->RunScriptChunk(script.c_str(), script.size());
    std::vector<float> got;
    for (int i = 0; i < c.runs; ++i) {
      system->CreateParticles(1);
      const TParticleCollection& pool = system->Collection();
      uint32_t last = pool.FirstLive();
      // Walks to the end of the live list, where the particle just made is expected. The first
      // entry would give the oldest one's value each time.
      for (uint32_t r = last; r != TParticleCollection::kNone; r = pool.Next(r)) last = r;
      got.push_back(pool.Record(last)[10]);
    }
    EXPECT_EQ(got, c.expected) << c.expr;
  }
}

}  // namespace

namespace {

// Reads a file of the sample as raw bytes, so the texture survives unchanged. A file that cannot
// be opened gives an empty string.
std::string SampleFile(const std::string& relative) {
  std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class SampleEffectTest : public ParticleNodeTest {
 protected:
  // Bright golden pixels (sparks) in the square of `half` pixels around (x, y).
  int GoldenPixels(int x, int y, int half) {
    const auto& back = renderer->Display().Context().GetBackBuffer();
    const std::vector<uint32_t> pixels = back->ReadArgb();
    int count = 0;
    // The square is cut to the 320 x 240 picture, and its far edges are left out. Around (160,
    // 120) with a half of 60 it covers x from 100 to 219 and y from 60 to 179.
    for (int py = std::max(0, y - half); py < std::min(240, y + half); ++py) {
      for (int px = std::max(0, x - half); px < std::min(320, x + half); ++px) {
        const uint32_t c =
            pixels[static_cast<size_t>(py) * back->Width() + static_cast<size_t>(px)];
        // Red is taken from bits 16 to 23 and green from bits 8 to 15. Blue is not tested, so a
        // white pixel counts as well.
        if (((c >> 16) & 0xFF) > 120 && ((c >> 8) & 0xFF) > 90) ++count;
      }
    }
    return count;
  }
};

// The sample's effects, declared as a scene declares them: the sparks burst
// from the node and fall, and the fireflies glow about it.
TEST_F(SampleEffectTest, TheSamplesEffectsDrawAboutTheirNode) {
  // The effects are copied into the test's assets together with the glow texture before the node
  // is told to load them.
  for (const char* file : {"fx/sparks.lua", "fx/fireflies.lua", "fx/glow.png"})
    AddFile(file, SampleFile(file));
  node->SetPositionXY(160, 120);
  node->OnAddedToScene(
      *Table(world.get(),
             "{ system = { name = 'sparks', file = 'fx/sparks.lua', vars = { burst = 50 } } }"));
  const V2DParticleNode::SystemPtr sparks = node->FindParticleSystem("sparks");
  ASSERT_TRUE(sparks);
  DrawScene();  // the emitter point follows the node
  // Nothing may be lit before the first update. This also shows that the background does not pass
  // the colour test, so the later count comes from the sparks.
  EXPECT_EQ(GoldenPixels(160, 120, 60), 0);
  Step(20);
  // The whole burst set by `burst` appears in a single update.
  EXPECT_EQ(sparks->GetParticleCount(), 50u);
  Step(20);
  Step(20);
  DrawScene();
  EXPECT_GT(GoldenPixels(160, 120, 60), 30);
  // All gone within the second; nothing more is made.
  for (int i = 0; i < 60; ++i) Step(20);
  EXPECT_EQ(sparks->GetParticleCount(), 0u);

  // The old system is removed first, so the node starts the second effect with no other system on
  // it.
  node->RemoveParticleSystem(TString());
  node->OnAddedToScene(*Table(
      world.get(), "{ absolute = false, system = { name = 'flies', file = 'fx/fireflies.lua' } }"));
  EXPECT_FALSE(node->IsAbsolute());
  for (int i = 0; i < 100; ++i) Step(20);
  const V2DParticleNode::SystemPtr flies = node->FindParticleSystem("flies");
  ASSERT_TRUE(flies);
  // The count after 100 steps is checked against bounds, not an exact number: more than 10 and at
  // most 60 alive.
  EXPECT_GT(flies->GetParticleCount(), 10u);
  EXPECT_LE(flies->GetParticleCount(), 60u);
}

}  // namespace
