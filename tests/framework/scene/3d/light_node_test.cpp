/*
 * Checks how light nodes read their data from tables and Lua, and how they switch lights on around
 * the drawing of their children. The draw tests hang lights and recording nodes under a root that
 * implements ISceneLights. During a draw event the lights call SetLight on that root, and the
 * recording nodes below them write down which indices are on at that moment. The log therefore
 * shows both the drawing order and the span for which a light stays on.
 */
#include <gtest/gtest.h>

#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/v3d_node.h"
#include "nodes3d_fixture.h"

namespace {

std::shared_ptr<VLightNode> MakeLight() {
  return std::static_pointer_cast<VLightNode>(VSceneNode::CreateFromFactory(&VLightNode::Create));
}

// The root of a drawn tree that offers lights: it records the lights on
// whenever a node below it draws.
class LightRoot : public V3DNode, public ISceneLights {
 public:
  // A null pointer switches the index off. The map keeps the pointer without copying the light
  // data, so the data must outlive its entry.
  void SetLight(uint32_t index, const TLightData* light) override {
    if (light) {
      on[index] = light;
    } else {
      on.erase(index);
    }
  }
  std::map<uint32_t, const TLightData*> on;
};

// A 3-D node that records the light indices on when it draws.
class LitNode : public V3DNode {
 public:
  LitNode(LightRoot& root, std::vector<std::string>& log, std::string name)
      : mRoot(root), mLog(log), mName(std::move(name)) {}
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    (void)state;
    if (!event.Is(SceneEventType::kDraw)) return;
    std::string text = mName + ":";
    // The map iterates in ascending index order, so lights 1 and 2 give "12" whichever was
    // switched on first.
    for (const auto& [index, light] : mRoot.on) text += std::to_string(index);
    mLog.push_back(text);
  }

 private:
  LightRoot& mRoot;
  std::vector<std::string>& mLog;
  std::string mName;
};

using LightNodeTest = Nodes3DTest;

TEST_F(LightNodeTest, ReadsTheKeysItsTypeUses) {
  auto blank = MakeLight();
  blank->ReadDescription(*Table("{}"));
  EXPECT_EQ(blank->GetLightRecord()->type, 0);
  EXPECT_EQ(blank->GetLightRecord()->diffuse.a, 0.0f);

  auto point = MakeLight();
  point->ReadDescription(*Table("{type = 1, direction = {0, -1, 0}, range = 9, x = 1, y = 2, z = 3, name = 'lamp', layer = 2}"));
  // The point light was given a direction, yet its record keeps the zero vector because this type
  // does not use that key.
  EXPECT_EQ(point->GetLightRecord()->direction, TVec3());
  EXPECT_EQ(point->GetLightRecord()->range, 9.0f);
  EXPECT_EQ(point->GetPosition(), TVec3(1, 2, 3));
  EXPECT_EQ(point->GetName(), "lamp");
  EXPECT_EQ(point->GetSortKey(), 2.0f);

  auto sun = MakeLight();
  sun->ReadDescription(*Table("{type = 0, direction = {0, -10, 0}, diffuse = {1, 1, 1}, x = 4, attenuation = {1, 0.5}}"));
  // The direction is normalised on reading: {0, -10, 0} has length 10 and becomes {0, -1, 0}.
  EXPECT_EQ(sun->GetLightRecord()->direction, TVec3(0, -1, 0));
  // The table lists three colour components, and the absent alpha reads as 0, not 1.
  EXPECT_EQ(sun->GetLightRecord()->diffuse.a, 0.0f);
  EXPECT_EQ(sun->GetLightRecord()->position, TVec3());
  EXPECT_EQ(sun->GetLightRecord()->attenuation1, 0.5f);
  sun->SetPosition(1, 2, 3);
  // A directional light has no position, so neither x = 4 in the table nor SetPosition changes the
  // zero vector.
  EXPECT_EQ(sun->GetPosition(), TVec3());
  EXPECT_EQ(sun->GetSpaceMask(), SceneSpace::kBoth);
}

TEST_F(LightNodeTest, LuaMethodsRoundTripTheLightData) {
  auto light = MakeLight();
  Publish(*light, "l");
  ASSERT_EQ(Eval("l.SetLightData({type = 2, diffuse = {1, 0, 0, 1}, specular = {0, 1, 0, 1}, theta = 0.5})\n"
                 "d = l.GetLightData(); s = d.diffuse.r .. d.diffuse[2] .. d.specular.g .. ',' .. d.theta\n"
                 "l.SetLightData(d); l.SetPosition(1, 2, 3); p = l.GetPosition().z\n"
                 "l.SetEnabled(nil)"),
            "");
  // Colours can be read by name or by number: red 1, green 0 (index 2) and specular green 1 join
  // to "101", followed by theta.
  EXPECT_EQ(Value("s"), "101,0.5");
  EXPECT_EQ(Value("p"), "3");
  EXPECT_EQ(light->GetLightRecord()->specular.g, 1.0f);
  EXPECT_FALSE(light->IsEnabled());
  EXPECT_EQ(Eval("l.SetLightData(7)"), "");  // not a table: nothing changes
  EXPECT_EQ(light->GetLightRecord()->type, 2);
}

TEST_F(LightNodeTest, LightsAreOnExactlyWhileTheirSubtreeIsDrawn) {
  // The log is declared before the nodes because LitNode holds a reference to it and must not
  // outlive it.
  std::vector<std::string> log;
  auto root = std::make_shared<LightRoot>();
  auto outer = MakeLight();
  auto inner = MakeLight();
  auto deep = std::make_shared<LitNode>(*root, log, "deep");
  auto middle = std::make_shared<LitNode>(*root, log, "middle");
  auto beside = std::make_shared<LitNode>(*root, log, "beside");
  root->AddChild(outer);
  root->AddChild(beside);
  outer->AddChild(inner);
  outer->AddChild(middle);
  inner->AddChild(deep);
  root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  // Outer takes index 1 and inner takes 2, so deep sees both. Inner is off again before its
  // sibling middle draws, and outer is off before beside draws.
  EXPECT_EQ(log, (std::vector<std::string>{"deep:12", "middle:1", "beside:"}));
  EXPECT_TRUE(root->on.empty());
  // The index counter must return to 0, or the next frame would start numbering its lights higher.
  EXPECT_EQ(root->LightIndex(), 0);

  log.clear();
  outer->SetEnabled(false);
  // This event adds nothing to the log, since LitNode records draw events alone.
  root->HandleEvent(VSceneEvent(SceneEventType::kPostDraw), VDrawSpec(), true);
  root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  // A disabled light still passes the draw on but takes no index, so inner moves from 2 to 1.
  EXPECT_EQ(log, (std::vector<std::string>{"deep:1", "middle:", "beside:"}));

  // Without a node offering lights the subtree is still drawn.
  auto loose = MakeLight();
  // This node reads the first root's map, which is empty after the earlier draws, so its entry
  // shows no indices.
  auto lone = std::make_shared<LitNode>(*root, log, "lone");
  loose->AddChild(lone);
  log.clear();
  loose->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
  EXPECT_EQ(log, (std::vector<std::string>{"lone:"}));
}

}  // namespace

#include "framework/scene/3d/node_types_3d.h"

namespace {

TEST_F(LightNodeTest, TypesAndLightKindsAreListedForScripts) {
  std::map<std::string, VSceneNode::Factory> types;
  Register3DNodeTypes([&types](const std::string& name, VSceneNode::Factory factory) { types[name] = factory; });
  EXPECT_EQ(types["Node3D"], &V3DNode::Create);
  EXPECT_EQ(types["Light3D"], &VLightNode::Create);
  lua_newtable(lua.get());
  // The function fills the table on top of the Lua stack; lua_setglobal then pops that table and
  // names it "scene".
  SetLightTypeTable(lua.get());
  lua_setglobal(lua.get(), "scene");
  EXPECT_EQ(Eval("assert(scene.LIGHT_TYPE.kSpotLight == 2 and scene.LIGHT_TYPE.kDirectional == 0)"), "");
}

}  // namespace
