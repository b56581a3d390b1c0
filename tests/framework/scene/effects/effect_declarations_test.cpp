#include <gtest/gtest.h>

#include "../scene_controller_fixture.h"
#include "core/platform/log/content_error.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/node_types_3d.h"
#include "framework/scene/3d/v3d_node.h"
#include "framework/scene/effects/controller_effect_declarations.h"
#include "framework/scene/effects/scene_fade.h"
#include "framework/scene/effects/scene_glow.h"

namespace {

// The controller with the effect declarations and the 3-D node types.
class EffectDeclarationsTest : public SceneControllerTest {
 protected:
  void SetUp() override {
    SceneControllerTest::SetUp();
    declarations = std::make_unique<VControllerEffectDeclarations>(*controller);
    manager = std::make_unique<VEffectManager>(scenes.GetScript(), mTasks, declarations.get());
    Register3DNodeTypes([this](const std::string& name, VSceneNode::Factory factory) {
      controller->RegisterNodeType(name, factory);
    });
  }
  void TearDown() override {
    manager.reset();
    SceneControllerTest::TearDown();
  }

  std::unique_ptr<VControllerEffectDeclarations> declarations;
  std::unique_ptr<VEffectManager> manager;
};

TEST_F(EffectDeclarationsTest, EffectsDeclaredInsideANodeAttachToIt) {
  ASSERT_TRUE(Scene(root, "MakeScene{ Box{ name = 'b', SceneFade{ init = 1, range = -1, time = 100 },"
                          " SceneGlow{ intensity = 1 }, Box{ name = 'inner' } } }"));
  const auto box = Find("b");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->ListenerCount(), 2u);
  EXPECT_EQ(Find("inner")->ListenerCount(), 0u);  // declared before the child existed

  // Errors of declarations are dropped by the declaration run: nothing attaches.
  EXPECT_TRUE(Scene(root, "MakeScene{ Box{ name = 'number', SceneFade(5) } }"));
  EXPECT_EQ(Find("number")->ListenerCount(), 0u);
  // The error itself, caught inside a declaration.
  const char* const caught = "MakeScene{ Box{ function() ok, err = pcall(scene.DoDCHook, %s) end } }";
  EXPECT_TRUE(Scene(root, TString::Format(caught, "5, 'SceneFade'").CStr()));
  EXPECT_NE(Global(L(), "err").find("(Invalid parameter for Sprite Effect Creator. Expected 'table'.)"), std::string::npos);

  manager.reset();
  EXPECT_TRUE(Scene(root, "MakeScene{ Box{ name = 'late', SceneGlow{} } }"));
  EXPECT_EQ(Find("late")->ListenerCount(), 0u);
  EXPECT_TRUE(Scene(root, TString::Format(caught, "{}, 'SceneGlow'").CStr()));
  EXPECT_NE(Global(L(), "err").find("the effect manager no longer exists"), std::string::npos);
}

// What an effect's author wrote that cannot be what was meant is named once,
// as a warning at the line that wrote it (the declaration, or the script's
// call): a track whose kind is no kind (a misspelt name reads as nil, a
// word, a number past kGlow) moves nothing; numbers where a track table
// belongs are left out; a curve name that is none moves evenly. A track of
// no amount and the curves' own names (any letter case) say nothing.
TEST_F(EffectDeclarationsTest, WhatMovesNothingOrOtherwiseIsNamedWhereItWasWritten) {
  const char* const scene =
      "package.load('transform')\n"
      "local T, I = TRANSFORM_TYPE, INTERP_TYPE\n"
      "MakeScene{ Box{ name = 'b',\n"
      "  SceneTransform{ time = 100, { T.kTranslat, 0, 1, 400, 0, 0 } },\n"
      "  SceneTransform{ time = 100, { 'translate', 0, 1, 400 }, { 9, 0, 1, 1 } },\n"
      "  SceneTransform{ time = 100, T.kTranslate, 0, 1, 400 },\n"
      "  SceneTransform{ { T.kScale, 0, 1, 1, 1, 0, interp = { I.kInterpFunc, 'easeoutbonce' } } "
      "},\n"
      "  SceneFade{ time = 100, interp = 'easeinoutquad' },\n"
      "  SceneGlow{ intensity = 1, interp = 'bounce' },\n"
      "  SceneTransform{ { T.kTranslate, 0, 1, 0, 0, 0 }, { T.kAlpha, 0, 1, -1, interp = { "
      "I.kInterpFunc, 'EaseOutBounce' } } },\n"
      "  SceneFade{ time = 100, interp = 'easeInOutCubic' }, SceneGlow{ intensity = 1 },\n"
      "} }\n"
      "made = effect.CreateEffect('SceneTransform', { { 'scale', 0, 1, 1 } })\n";
  ForgetContentErrors();
  testing::internal::CaptureStderr();
  for (int run = 0; run < 2; ++run)
    ASSERT_TRUE(
        Scene(root, std::string("assert(loadstring([[") + scene + "]], '@scenes/garden.lua'))()"));
  const std::string printed = testing::internal::GetCapturedStderr();
  const auto noKind = [](int line, const char* kind) {
    return "scenes/garden.lua:" + std::to_string(line) +
           ": warning: a transform track moves nothing: its kind (element 1) is " + kind +
           ", no kind of TRANSFORM_TYPE (kScale 0 to kGlow 7, defined by "
           "package.load(\"transform\"); a "
           "misspelt name reads as nil)\n";
  };
  const auto noCurve = [](int line, const char* what, const char* name) {
    return "scenes/garden.lua:" + std::to_string(line) + ": warning: " + what + " \"" + name +
           "\" is no easing curve (linear, cubic, easeinoutcubic, easeinquad, easeoutback, "
           "easeoutbounce, "
           "easeoutelastic): the move goes evenly, as \"linear\"\n";
  };
  EXPECT_EQ(
      printed,
      noKind(4, "nil") + noKind(5, "the text \"translate\"") + noKind(5, "9") +
          "scenes/garden.lua:6: warning: the SceneTransform holds a number at [1] where a track "
          "table belongs ({ kind, start, end, values..., interp = { way } }): it is left out\n" +
          noCurve(7, "a transform track's curve", "easeoutbonce") +
          noCurve(8, "the SceneFade's interp", "easeinoutquad") +
          noCurve(9, "the SceneGlow's interp", "bounce") + noKind(13, "the text \"scale\""));
  // Each effect is still made, as read.
  EXPECT_EQ(Find("b")->ListenerCount(), 9u);
}

TEST_F(EffectDeclarationsTest, ThreeDNodesAreDeclaredAndScriptedFromLua) {
  auto stage = VSceneNode::CreateFromFactory(&V3DNode::Create);
  ASSERT_TRUE(Scene(stage, "MakeScene{ Node3D{ x = 5, scale = {2, 2, 2}, Light3D{ name = 'lamp', type = 1, x = 2 } } }"));
  ASSERT_EQ(stage->GetChildren().size(), 1u);
  auto node = V3DNode::CastFrom(stage->GetChildren().front());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetPosition(), TVec3(5, 0, 0));
  const auto lamp = stage->FindChildByName("lamp");
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(std::static_pointer_cast<VLightNode>(lamp)->GetPosition(), TVec3(2, 0, 0));
  Publish("n", *node);
  ASSERT_EQ(Run(L(), "n.Translate({1, 1, 1}); v = n.IsVisible(); p = n.GetPosition().x"), "");
  EXPECT_EQ(Global(L(), "p"), "6");
  EXPECT_EQ(Global(L(), "v"), "true");
}

}  // namespace
