#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../core/hadex_fixture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/description/scene_description.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/scene_node_types.h"

// A 2-D node with a size: its local rectangle is (0, 0, w, h). It reads "w"
// and "h" (with their layout modes) before its children are declared, as
// sized nodes do, and saves them.
class BoxNode : public V2DNode {
 public:
  static VSceneNode* Create() { return new BoxNode(); }
  DECLARE_KIND_MADE_BY(BoxNode, V2DNode, Create)

  void ReadDescription(const VLuaTable& table) override {
    V2DNode::ReadDescription(table);
    ReadSizeLayout(table);
    w = table.GetFloat("w", w);
    h = table.GetFloat("h", h);
  }
  void WriteDescription(VSceneDescription& out) const override {
    V2DNode::WriteDescription(out);
    if (w != 0.0f) out.SetNumber("w", w);
    if (h != 0.0f) out.SetNumber("h", h);
  }
  TRect GetLocalRect() const override { return {0, 0, int32_t(w), int32_t(h)}; }

  // The drawing pass appends the node's name here when set.
  void OnEvent(const VSceneEvent& event, const VDrawSpec& parentState) override {
    (void)parentState;
    if (drawLog && event.Is(SceneEventType::kDraw)) drawLog->push_back(GetName());
  }

  float w = 0.0f;
  float h = 0.0f;
  std::vector<std::string>* drawLog = nullptr;
};

// A scene controller on a real main state (the core object's), with the
// node type "Box" registered and the layout constants that the window
// library script defines.
class SceneControllerTest : public HadexTest {
 protected:
  void SetUp() override {
    HadexTest::SetUp();
    controller = std::make_unique<VSceneController>(scenes);
    RegisterSceneNodeTypes(*controller);
    controller->RegisterNodeType("Box", &BoxNode::Create);
    ASSERT_EQ(Run(L(), "kCenter = 80000; kMax = 160000"), "");
    root = std::make_shared<BoxNode>();
  }
  void TearDown() override {
    root.reset();
    controller.reset();
    HadexTest::TearDown();
  }

  void Tick() {
    TPlatformEvent tick;
    tick.type = PlatformEventType::kTick;
    EXPECT_FALSE(controller->HandleMessage(tick));
  }

  // Publishes the node's proxy as a global of the main state.
  void Publish(const char* name, VSceneNode& node) {
    lua_pushstring(L(), name);
    node.PushToLua(L());
    lua_settable(L(), LUA_GLOBALSINDEX);
  }

  std::shared_ptr<BoxNode> Find(const std::string& name) const {
    return std::static_pointer_cast<BoxNode>(root->FindChildByName(name));
  }

  // Runs Lua text as a scene into the node; answers whether it ran.
  bool Scene(const std::shared_ptr<VSceneNode>& node, const std::string& text) {
    return controller->DoLuaString(node, TString(text.c_str()));
  }

  std::unique_ptr<VSceneController> controller;
  std::shared_ptr<BoxNode> root;
};
