#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../scene_controller_fixture.h"
#include "framework/scene/sprites/sprite_state_declarations.h"
#include "framework/scene/sprites/sprite_state_switcher.h"

// A sized node with states: applying a state records the state's name and
// reads the state table as its description ("w", "h" and the 2-D keys). Its
// description picks the start block and state after the children.
class StateBox : public BoxNode, public ISpriteStateSwitcher {
 public:
  static VSceneNode* Create() { return new StateBox(); }
  DECLARE_KIND_MADE_BY(StateBox, BoxNode, Create)

  void OnAddedToScene(const VLuaTable& table) override {
    BoxNode::OnAddedToScene(table);
    SetCurrentBlockState(table.GetString("block", "default"), table.GetString("state", "default"));
  }
  void WriteDescription(VSceneDescription& out) const override {
    WriteBlocks(out);
    BoxNode::WriteDescription(out);
  }
  void ApplyStateDescription(const std::shared_ptr<VLuaTable>& state) override {
    applied.push_back(GetCurrentBlock().CStr() + std::string("/") + GetCurrentState().CStr());
    ReadDescription(*state);
    if (onApply) onApply();
  }
  VAssetManager* GetStateAssets() const override {
    const auto context = GetSceneContext();
    return context ? context->assets : nullptr;
  }
  void RegisterLuaMethods(VLuaMethodTable& methods) override {
    BoxNode::RegisterLuaMethods(methods);
    ILuaStateSwitcher::RegisterLuaMethods(methods);
  }

  std::vector<std::string> applied;
  std::function<void()> onApply;
};

// The controller fixture with "StateBox" and the "StateBlock" declaration.
class StateBoxTest : public SceneControllerTest {
 protected:
  void SetUp() override {
    SceneControllerTest::SetUp();
    controller->RegisterNodeType("StateBox", &StateBox::Create);
    RegisterStateBlockDeclaration(*controller);
  }

  std::shared_ptr<StateBox> Box(const std::string& name) const {
    return std::static_pointer_cast<StateBox>(root->FindChildByName(name));
  }
};
