/*
 * Attaches transform, fade and glow effects to real nodes and checks what those nodes then draw.
 * Make builds an effect from the text of a Lua table, AddSceneListener attaches it, and Frame
 * moves time, runs the task passes and draws the tree, so the recorded drawings show the effect's
 * state after the update. An effect that ends leaves its nodes and tells them so. The later tests
 * let Lua threads wait for effects; there Tick gives the manager its turn to end unattached
 * effects and wake the waiters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../../core/framework_fixture.h"
#include "core/platform/tasks/clock.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/script.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/effects/effect_manager.h"
#include "framework/scene/effects/effect_waits.h"
#include "framework/scene/effects/scene_fade.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/effects/scene_transform.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/nodes/v2d_node.h"

namespace {

// A 2-D node that records the state of every drawing of itself and of every
// ended effect that left it.
class DrawnNode : public V2DNode, public IEffectRemovedHandler {
 public:
  // Taken from the state handed to the node, so it includes what parents and effects contributed,
  // not just the node's own settings.
  struct Drawing {
    float x;
    float alpha;
  };

  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    // Each glow pass arrives as one more draw event, so a glowing node records several drawings in
    // one frame.
    if (event.Is(SceneEventType::kDraw)) drawings.push_back({state.transform.m[3][0], state.tint.a});
  }
  // Reached when an effect ends by itself or is destroyed, but not when RemoveSceneListener takes
  // it off; the tests use the count to tell the two apart.
  void OnEffectRemoved(const std::shared_ptr<VSceneEffect>& effect) override {
    (void)effect;
    ++removedEffects;
  }

  std::vector<Drawing> drawings;
  int removedEffects = 0;
};

std::shared_ptr<DrawnNode> MakeNode() { return std::make_shared<DrawnNode>(); }

// A drawn node that a layer takes as its window.
class DrawnWindow : public DrawnNode, public ISceneWindowPass {
 public:
  // Empty because the tests draw through HandleEvent; it exists only to make the class a complete
  // window.
  void RenderPass(ISceneRenderer& renderer) override { (void)renderer; }
};

class SceneEffectsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    script = VScript::Create(mTasks);
    // Built last because it needs the script. No declarations object is given, so effects here are
    // attached by hand.
    manager = std::make_unique<VEffectManager>(script, mTasks, nullptr);
  }
  void TearDown() override {
    // The manager goes before the script it was built on, and both go before the base fixture
    // ends.
    manager.reset();
    script->Destroy();
    script.reset();
    FrameworkTest::TearDown();
  }

  lua_State* L() const { return script->GetState(); }

  // An effect of the type described by the Lua table text.
  std::shared_ptr<VSceneEffect> Make(const char* type, const std::string& tableText) {
    EXPECT_EQ(Run(L(), "desc = " + tableText), "");
    // Leaves the table on top of the stack, where FromStack picks it up.
    lua_getglobal(L(), "desc");
    return manager->MakeEffect(TString(type), VLuaTable::FromStack(L()));
  }

  // One frame: time moves, the task passes run, the tree is drawn.
  void Frame(uint32_t ms, const std::shared_ptr<VSceneNode>& root) {
    // Time and tasks come before the drawing, so a run that reaches its end in this frame is
    // already drawn in its final state.
    Step(ms);
    StepBeforeDraw();
    root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  }
  void Tick() { manager->HandleMessage(TPlatformEvent{}); }

  std::shared_ptr<VScript> script;
  std::unique_ptr<VEffectManager> manager;
};

TEST_F(SceneEffectsTest, TransformOffsetsLastTheRunAndFoldIntoTheNode) {
  for (const bool permanent : {true, false}) {
    SCOPED_TRACE(permanent);
    auto node = MakeNode();
    node->SetPositionXY(10, 0);
    auto effect = Make("SceneTransform", std::string("{time = 1000, x = 100, permanent = ") +
                                             (permanent ? "true" : "false") + "}");
    node->AddSceneListener(effect);
    Frame(0, node);
    Frame(400, node);
    ASSERT_EQ(node->drawings.size(), 2u);
    EXPECT_FLOAT_EQ(node->drawings[0].x, 110.0f);  // the offset shows from the first frame
    EXPECT_FLOAT_EQ(node->drawings[1].x, 110.0f);
    EXPECT_FLOAT_EQ(node->GetPosition().x, 10.0f);  // the node itself is untouched meanwhile
    // Brings the total to 400 + 700 = 1100 ms, past the run of 1000.
    Frame(700, node);
    EXPECT_EQ(node->ListenerCount(), 0u);
    EXPECT_TRUE(effect->IsDestroyed());
    EXPECT_EQ(node->removedEffects, 1);
    // A permanent offset is added to the node's own position, 10 + 100 = 110; otherwise it
    // disappears with the effect.
    EXPECT_FLOAT_EQ(node->GetPosition().x, permanent ? 110.0f : 10.0f);
  }
}

TEST_F(SceneEffectsTest, TransformTrackMovesSmoothlyAndEndsAfterItsDelay) {
  auto node = MakeNode();
  // The track spans the whole run, 0 to 1, and moves x by 100. The run starts only when the delay
  // of 500 ms is over, so the frames at 0 and 499 still draw x = 0.
  auto effect = Make("SceneTransform", "{time = 1000, delay = 500, {2, 0, 1, 100, 0, 0, interp = {1}}}");
  node->AddSceneListener(effect);
  Frame(0, node);
  Frame(499, node);  // still waiting
  Frame(1, node);    // the delay ends: the run starts in this frame
  // Half of the run after the delay, hence x = 50; the next 500 ms complete it.
  Frame(500, node);
  Frame(500, node);
  ASSERT_EQ(node->drawings.size(), 5u);
  EXPECT_FLOAT_EQ(node->drawings[1].x, 0.0f);
  EXPECT_NEAR(node->drawings[3].x, 50.0f, 1e-3f);
  EXPECT_FLOAT_EQ(node->drawings[4].x, 100.0f);
  // The table does not mention permanent, so this also shows that keeping the move is the default.
  EXPECT_FLOAT_EQ(node->GetPosition().x, 100.0f);
  EXPECT_EQ(node->ListenerCount(), 0u);
}

TEST_F(SceneEffectsTest, TransformRunsOfNoTimeEndAtOnceAndLoopsNeverEnd) {
  auto node = MakeNode();
  auto instant = Make("SceneTransform", "{time = 0, x = 5}");
  auto looping = Make("SceneTransform", "{time = 100, loop = true, {2, 0, 1, 100, 0, 0, interp = {1}}}");
  // In Lua 0/0 is NaN and 1/0 is infinity. The negative time ends at once, just as zero does.
  auto broken = Make("SceneTransform", "{time = -1, x = 0/0, y = 1/0, rot = 0/0}");
  node->AddSceneListener(instant);
  node->AddSceneListener(looping);
  node->AddSceneListener(broken);
  Frame(0, node);
  Frame(16, node);
  EXPECT_TRUE(instant->IsDestroyed());
  EXPECT_TRUE(broken->IsDestroyed());
  EXPECT_FLOAT_EQ(node->GetPosition().x, 5.0f);  // NaN and infinite offsets were never applied
  EXPECT_FLOAT_EQ(node->GetPosition().y, 0.0f);
  // 30 * 37 = 1110 ms is about eleven runs of 100. Since 37 does not divide 100, the frames fall
  // at shifting points of the run and cross its end at different distances.
  for (int i = 0; i < 30; ++i) Frame(37, node);
  EXPECT_FALSE(looping->IsDestroyed());
  const float progress = static_cast<VSceneTransform&>(*looping).GetProgress();
  EXPECT_GE(progress, 0.0f);
  EXPECT_LT(progress, 1.0f);
  // A frame of many runs still wraps into one.
  Frame(100000, node);
  EXPECT_LT(static_cast<VSceneTransform&>(*looping).GetProgress(), 1.0f);
}

TEST_F(SceneEffectsTest, FadeMultipliesTheSubtreeAlphaAndLeavesItsLevel) {
  auto node = MakeNode();
  auto child = MakeNode();
  node->AddChild(child);
  // An alpha unlike any level of the fade, so a product with it would show in the checks below.
  node->SetAlpha(0.3f);
  auto fade = Make("SceneFade", "{init = 1, range = -1, time = 1000}");
  node->AddSceneListener(fade);
  EXPECT_FLOAT_EQ(node->GetAlpha(), 1.0f);  // attaching discards the node's own alpha
  Frame(0, node);
  // Halfway through the run the level is 1 + (-1) * 0.5 = 0.5, and the child receives it through
  // the state passed down the tree.
  Frame(500, node);
  ASSERT_EQ(child->drawings.size(), 2u);
  EXPECT_FLOAT_EQ(child->drawings[0].alpha, 1.0f);
  EXPECT_NEAR(child->drawings[1].alpha, 0.5f, 1e-3f);
  Frame(600, node);
  EXPECT_EQ(node->ListenerCount(), 0u);
  // The final level 1 - 1 = 0 stays as the node's alpha, while the visible flag is left on.
  EXPECT_FLOAT_EQ(node->GetAlpha(), 0.0f);
  EXPECT_TRUE(node->IsVisible());

  // Removed halfway: the node keeps the level reached.
  auto fadeIn = Make("SceneFade", "{init = 0, range = 1, time = 1000, delay = 500}");
  node->AddSceneListener(fadeIn);
  Frame(0, node);
  Frame(500, node);
  EXPECT_FLOAT_EQ(child->drawings.back().alpha, 0.0f);  // invisible through the delay
  // 500 ms after the delay the level is 0 + 1 * 0.5, and removing the fade writes just that into
  // the node.
  Frame(500, node);
  node->RemoveSceneListener(fadeIn);
  EXPECT_NEAR(node->GetAlpha(), 0.5f, 1e-3f);
  EXPECT_EQ(node->removedEffects, 1);  // only the fade that ended told the node
}

TEST_F(SceneEffectsTest, FadeFollowsThePausedClockOfItsNode) {
  TClock clock;
  // A new clock stands still until it is resumed.
  clock.Resume();
  auto node = MakeNode();
  node->SetUpdateClock(&clock);
  auto fade = Make("SceneFade", "{init = 0.5, range = 1, time = 100}");
  node->AddSceneListener(fade);
  clock.Pause();
  // 500 ms of platform time would finish a run of 100 ms five times over, but the node's clock is
  // paused, so the level stays at its initial 0.5.
  for (int i = 0; i < 5; ++i) Frame(100, node);
  EXPECT_EQ(node->ListenerCount(), 1u);
  EXPECT_FLOAT_EQ(node->drawings.back().alpha, 0.5f);
  clock.Resume();
  for (int i = 0; i < 3; ++i) Frame(100, node);
  EXPECT_EQ(node->ListenerCount(), 0u);
  EXPECT_FLOAT_EQ(node->GetAlpha(), 1.0f);  // 0.5 + 1, clamped
}

// Effects run on the clock of the node they are attached to and follow it:
// a node moved to another tree takes its running effects to that tree's
// clock, and an effect never keeps a clock its node left, so a layer that
// closes (its clock going) leaves nothing reading it: not the effects of a
// node the script keeps, nor those of a node moved out before, nor one
// removed early and still held.
TEST_F(SceneEffectsTest, EffectsFollowTheClockOfTheirNodeAndKeepNoneThatGoes) {
  auto layer = VSceneModal::CreateShared();
  layer->SetActive(true);
  auto window = std::make_shared<DrawnWindow>();
  layer->AddChild(window);
  auto kept = MakeNode();
  auto moved = MakeNode();
  window->AddChild(kept);
  window->AddChild(moved);
  const char* fadeOut = "{init = 1, range = -1, time = 1000}";
  auto keptFade = Make("SceneFade", fadeOut);
  auto movedFade = Make("SceneFade", fadeOut);
  auto removedFade = Make("SceneFade", fadeOut);
  auto movedTransform = Make("SceneTransform", "{time = 1000, x = 10}");
  kept->AddSceneListener(keptFade);
  moved->AddSceneListener(movedFade);
  moved->AddSceneListener(movedTransform);
  window->AddSceneListener(removedFade);
  // 300 ms into runs of 1000, so every effect is under way when it is removed, moved or left
  // behind.
  for (int i = 0; i < 3; ++i) Frame(100, window);
  // Removed before its end and still held by the test, so it outlives the clock it was running on.
  window->RemoveSceneListener(removedFade);

  // Moved into a tree on a clock of its own, which stands still.
  TClock still;
  auto other = MakeNode();
  other->SetUpdateClock(&still);
  // The local pointer keeps the node alive between leaving one tree and entering the other.
  ASSERT_TRUE(window->RemoveChild(moved));
  other->AddChild(moved);
  // Noted after the move; since the new clock stands still, the level has to be exactly the same
  // when it is read again further down.
  const float movedLevel = static_cast<VSceneFade&>(*movedFade).GetLevel();
  EXPECT_GT(movedLevel, 0.5f);
  EXPECT_LT(movedLevel, 1.0f);

  // Both pointers have to go: the layer holds the window as its child, and only when the layer
  // itself is dropped does its clock end.
  window.reset();
  layer.reset();  // the layer closes: its clock goes
  for (int i = 0; i < 3; ++i) {
    // The kept node has no tree above it now, while the moved one hangs under the still clock;
    // drawing both would show an effect still reading the old clock.
    Frame(100, kept);
    Frame(100, other);
  }
  EXPECT_FLOAT_EQ(static_cast<VSceneFade&>(*movedFade).GetLevel(), movedLevel);
  EXPECT_EQ(moved->ListenerCount(), 2u);
  still.Resume();
  // 1200 ms on the resumed clock cover what is left of both the fade and the transform, which end
  // together with their results kept.
  for (int i = 0; i < 12; ++i) Frame(100, other);
  EXPECT_EQ(moved->ListenerCount(), 0u);
  EXPECT_FLOAT_EQ(moved->GetAlpha(), 0.0f);
  EXPECT_FLOAT_EQ(moved->GetPosition().x, 10.0f);
  // The value hardly matters; the point is that a detached effect can still be asked for its level
  // after its clock has gone.
  EXPECT_GE(static_cast<VSceneFade&>(*removedFade).GetLevel(), 0.0f);
  // The node the script kept goes on fading on the platform's time.
  for (int i = 0; i < 10; ++i) Frame(100, kept);
  EXPECT_EQ(kept->ListenerCount(), 0u);
}

TEST_F(SceneEffectsTest, GlowPassesDrawWholeAndFractionalCopies) {
  struct Case {
    float g, alpha;
    std::vector<float> passes;
  };
  const Case cases[] = {
      {0.5f, 1.0f, {0.5f}},
      {2.5f, 0.5f, {0.5f, 0.5f, 0.125f}},
      {2.0f, 1.0f, {1.0f, 1.0f}},
      {0.0f, 1.0f, {}},
      {NAN, 1.0f, {}},
      {1e30f, 1.0f, std::vector<float>(VSceneEffect::kMaxGlowPasses, 1.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    DrawnNode node;
    VDrawSpec state;
    state.tint.a = c.alpha;
    VSceneEffect::DrawGlowPasses(node, state, c.g, nullptr);
    std::vector<float> alphas;
    for (const auto& d : node.drawings) alphas.push_back(d.alpha);
    // Exact comparison of floats is fine here, as every expected alpha is a power of two.
    EXPECT_EQ(alphas, c.passes);
  }
}

TEST_F(SceneEffectsTest, NormalGlowRisesFallsAndLeavesTheWholeSubtree) {
  auto node = MakeNode();
  auto child = MakeNode();
  auto grandchild = MakeNode();
  node->AddChild(child);
  child->AddChild(grandchild);
  auto effect = Make("SceneGlow", "{intensity = 1, time = 500}");
  auto& glow = static_cast<VSceneGlow&>(*effect);
  node->AddSceneListener(effect);
  // One and the same effect object listens on every node of the subtree, since glows are recursive
  // unless the table says otherwise.
  EXPECT_EQ(child->ListenerCount(), 1u);
  EXPECT_EQ(grandchild->ListenerCount(), 1u);
  // Among the nodes it listens on, the glow remembers the one it was attached to.
  EXPECT_EQ(glow.GetWatched(), node);
  Frame(0, node);
  // 250 of 500 ms towards an intensity of 1 gives a level of 0.5, drawn as a single pass at that
  // alpha.
  Frame(250, node);
  EXPECT_NEAR(glow.GetLevel(), 0.5f, 1e-3f);
  ASSERT_EQ(grandchild->drawings.size(), 3u);  // itself twice and one glow pass
  EXPECT_NEAR(grandchild->drawings.back().alpha, 0.5f, 1e-3f);
  // Turned off at half level, it needs only the 250 ms it took to rise to fall back to nothing.
  glow.SetOn(false);
  Frame(250, node);
  Frame(16, node);
  EXPECT_TRUE(glow.IsDestroyed());
  EXPECT_EQ(node->ListenerCount() + child->ListenerCount() + grandchild->ListenerCount(), 0u);
  // One notice for each of the three nodes, not just for the one the glow was attached to.
  EXPECT_EQ(node->removedEffects + child->removedEffects + grandchild->removedEffects, 3);
  glow.SetOn(true);  // an ended glow stays ended
  EXPECT_FALSE(glow.IsOn());
}

TEST_F(SceneEffectsTest, PulseGlowCountsItsRisesAndEmptyGlowsEnd) {
  auto node = MakeNode();
  auto effect = Make("SceneGlow", "{intensity = 1, time = 100, pulsecount = 2, recursive = false}");
  node->AddSceneListener(effect);
  int rises = 0;
  bool wasOn = false;
  // The limit of 100 frames, or 2000 ms, lets a glow that fails to end fail the test instead of
  // hanging it.
  for (int i = 0; i < 100 && !effect->IsDestroyed(); ++i) {
    Frame(20, node);
    const bool on = static_cast<VSceneGlow&>(*effect).IsOn();
    // Counts changes from off to on. As wasOn starts false, the swing the glow begins with counts
    // as the first rise.
    if (on && !wasOn) ++rises;
    wasOn = on;
  }
  EXPECT_TRUE(effect->IsDestroyed());
  EXPECT_EQ(rises, 2);

  // These end at their first drawing; a glow of no intensity after its swing.
  for (const char* table : {"{intensity = 1, pulsecount = 0}", "{intensity = 1, on = false}", "{}"}) {
    SCOPED_TRACE(table);
    auto other = Make("SceneGlow", table);
    node->AddSceneListener(other);
    Frame(0, node);
    Frame(16, node);
    // The empty table names no time, so this glow has a default swing to go through before it
    // ends.
    if (std::string(table) == "{}") Frame(500, node);
    EXPECT_TRUE(other->IsDestroyed());
  }
}

TEST_F(SceneEffectsTest, HoverGlowFollowsTheMouseOverTheWatchedNodeOnly) {
  auto node = MakeNode();
  auto child = MakeNode();
  node->AddChild(child);
  auto effect = Make("SceneGlow", "{intensity = 1, time = 100, hover = true}");
  auto& glow = static_cast<VSceneGlow&>(*effect);
  node->AddSceneListener(effect);
  // Sent straight to the child, which the glow also listens on through recursion; only the watched
  // node may switch it.
  child->HandleEvent(VSceneEvent(SceneEventType::kMouseEnter), VDrawSpec(), true);
  EXPECT_FALSE(glow.IsOn());
  node->HandleEvent(VSceneEvent(SceneEventType::kMouseEnter), VDrawSpec(), true);
  EXPECT_TRUE(glow.IsOn());
  node->HandleEvent(VSceneEvent(SceneEventType::kMouseLeave), VDrawSpec(), true);
  EXPECT_FALSE(glow.IsOn());
  // 500 ms is far longer than the swing of 100, so the glow has long faded out and would have
  // ended if it were not a hover glow.
  for (int i = 0; i < 10; ++i) Frame(50, node);
  EXPECT_FALSE(glow.IsDestroyed());  // hover glows never end by themselves
}

TEST_F(SceneEffectsTest, RecursiveEffectsAttachOnceAndDetachEverywhere) {
  auto root = MakeNode();
  auto a = MakeNode();
  auto b = MakeNode();
  auto a1 = MakeNode();
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(a1);
  const std::vector<std::shared_ptr<DrawnNode>> all = {root, a, b, a1};
  // A bare effect without a look of its own, so only attaching and detaching are tested.
  auto effect = std::shared_ptr<VSceneEffect>(VSceneEffect::Create(manager->GetContext()));
  effect->SetRecursive(true);
  root->AddSceneListener(effect);
  // Attaching a second time must not list the effect twice on any node, or one removal would leave
  // it behind.
  root->AddSceneListener(effect);
  for (const auto& n : all) EXPECT_EQ(n->ListenerCount(), 1u);
  root->RemoveSceneListener(effect);
  for (const auto& n : all) {
    EXPECT_EQ(n->ListenerCount(), 0u);
    // Taking an effect off by hand is silent; only an effect that ends reports its removal.
    EXPECT_EQ(n->removedEffects, 0);
  }
  root->AddSceneListener(effect);
  // The nodes are checked after the next frame, when the destroyed effect has left all four and
  // told each of them once.
  effect->Destroy();
  Frame(0, root);
  for (const auto& n : all) {
    EXPECT_EQ(n->ListenerCount(), 0u);
    EXPECT_EQ(n->removedEffects, 1);
  }
}

TEST_F(SceneEffectsTest, EffectsOutliveOrDieWithTheirNodesSafely) {
  auto node = MakeNode();
  auto effect = Make("SceneFade", "{init = 1, range = -1, time = 100}");
  node->AddSceneListener(effect);
  Frame(0, node);
  node.reset();  // the node dies mid-effect
  // 250 ms would outlast the run of 100, but without a node the fade has nothing to run on and
  // does not end.
  for (int i = 0; i < 5; ++i) Step(50);
  EXPECT_FALSE(effect->IsDestroyed());
  // And an effect that dies while its update task is pending.
  auto transform = Make("SceneTransform", "{time = 100, delay = 50, x = 1}");
  Tick();
  transform.reset();
  effect.reset();
  // Any task an effect left behind would run in these steps on a destroyed object. There is no
  // expectation to check: getting through them is the test.
  Tick();
  Step(100);
  StepBeforeDraw();
}

TEST_F(SceneEffectsTest, ScriptsCreateEffectsAndWaitForThem) {
  // Two threads wait for e, one by its object and one by its number, and two wait for g, one
  // through the effect table and one through its own Wait. Cancelling by the number of g drops
  // both of its waiters, so 'c' and 'd' never reach the log.
  ASSERT_EQ(Run(L(), "e = effect.CreateEffect({type = 'SceneFade', time = 500})\n"
                     "g = effect.CreateEffect('SceneGlow', {intensity = 1})\n"
                     "log = ''\n"
                     "function waiter(tag, what) return function() effect.WaitForEffect(what); log = log .. tag end end\n"
                     "NewThread().Start(waiter('a', e))\n"
                     "NewThread().Start(waiter('b', e.id))\n"
                     "c = NewThread(); c.Start(waiter('c', g))\n"
                     "NewThread().Start(function() g.Wait(); log = log .. 'd' end)\n"
                     "effect.CancelWaiting(g.id)\n"),
            "");
  // Each thread ran as far as its wait when it was started, and none has got past it.
  EXPECT_EQ(Global(L(), "log"), "");
  Tick();  // nothing attached them: both are released and end
  EXPECT_EQ(Global(L(), "log"), "ab");
  // The manager holds effects made by scripts only until its next turn; from then on they live by
  // whoever else holds them.
  EXPECT_EQ(manager->NewEffectCount(), 0u);
  // Waiting by number for an effect that already ended never returns.
  ASSERT_EQ(Run(L(), "NewThread().Start(waiter('x', e.id))"), "");
  Tick();
  EXPECT_EQ(Global(L(), "log"), "ab");
}

TEST_F(SceneEffectsTest, ColonCallsAndFailingThreadsAfterTheWait) {
  auto kept = Make("SceneFade", "{}");
  kept->PushToLua(L());
  lua_setglobal(L(), "e");
  ASSERT_EQ(Run(L(), "log = ''\n"
                     "NewThread().Start(function() e:Wait(); log = log .. 'colon' end)\n"
                     "NewThread().Start(function() e.Wait(); error('after the wait') end)\n"
                     "e:CancelWait()\n"),  // a colon call passes the proxy: nothing is cancelled
            "");
  // Ending the effect does not need a node; the waiters are resumed at the manager's next turn.
  kept->Destroy();
  Tick();
  EXPECT_EQ(Global(L(), "log"), "colon");
  // The thread that fails after its wait leaves its message in gLastError and does not keep the
  // other thread from finishing.
  EXPECT_NE(Global(L(), "gLastError").find("after the wait"), std::string::npos);
  // Waiting on an ended effect returns at once.
  ASSERT_EQ(Run(L(), "NewThread().Start(function() e.Wait(); effect.WaitForEffect(e); log = log .. '+' end)"), "");
  EXPECT_EQ(Global(L(), "log"), "colon+");
}

TEST_F(SceneEffectsTest, ScriptErrorsNameTheProblem) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"effect.CreateEffect('SceneGlow')", "Bad Arguments to 'Create Effect'. Expected 'table' or 'string, table'."},
      {"effect.CreateEffect({type = 'Sparkle'})", "Failed to make sprite effect of type 'Sparkle'"},
      {"effect.CreateEffect({})", "Failed to make sprite effect of type ''"},
      {"effect.WaitForEffect(0)", "bad argument #1 to `WaitForEffect' (argument is not a VSpriteEffect or effect ID)"},
      {"effect.WaitForEffect('soon')", "(argument is not a VSpriteEffect or effect ID)"},
      {"effect.WaitForEffect({})", "(argument is not a VSpriteEffect or effect ID)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Looks for a part of the message, since Lua may put a position in front. The code runs a
    // second time only on failure, to print the whole error.
    EXPECT_NE(Run(L(), c.code).find(c.error), std::string::npos) << Run(L(), c.code);
  }
  // Cancelling accepts what waiting refuses: neither a word nor zero raises an error.
  EXPECT_EQ(Run(L(), "effect.CancelWaiting('x'); effect.CancelWaiting(0)"), "");
  // Waiting by 12.9 waits for id 12.
  ASSERT_EQ(Run(L(), "NewThread().Start(function() effect.WaitForEffect(12.9) end)"), "");
  // No effect with this number was made here, so a wait by number is recorded without checking
  // that one exists.
  EXPECT_TRUE(manager->GetWaits()->IsWaiting(12));
}

TEST_F(SceneEffectsTest, EffectsEndingAfterTheManagerIsGoneChangeNothing) {
  auto node = MakeNode();
  auto effect = Make("SceneFade", "{init = 1}");
  node->AddSceneListener(effect);
  effect->PushToLua(L());
  lua_setglobal(L(), "f");
  // The node still holds the effect and the script still holds its proxy when the manager goes.
  manager.reset();
  EXPECT_EQ(Global(L(), "effect"), "nil");
  // Waiting has to fail loudly, since no manager is left to wake the thread, whereas cancelling
  // has nothing to undo and passes quietly.
  EXPECT_NE(Run(L(), "f.Wait()").find("WaitForEffect ERROR: Effect Manager no longer exists"), std::string::npos);
  EXPECT_EQ(Run(L(), "f.CancelWait()"), "");
  Frame(0, node);
  Frame(16, node);
  // The fade reaches its end through the node's drawing alone, with no manager to be told of it.
  EXPECT_TRUE(effect->IsDestroyed());
}

}  // namespace
