#include <gtest/gtest.h>

#include "../scene_controller_fixture.h"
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
