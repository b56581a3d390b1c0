#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/script.h"
#include "framework/scene/controller/scene_controller.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/manager/scene_modal.h"
#include "framework/scene/scene_assembly.h"
#include "framework/widgets/widgets_assembly.h"
#include "widget_fixture.h"

// The widget fixture with a scene manager, a scene controller wired as the
// game wires them, and one modal layer: scenes are declared into the layer
// from Lua, the pointer reaches them through the scene manager's input, and
// the sounds buttons ask for are recorded.
class ControlsTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    sceneRenderer = std::make_unique<VSceneRendererAdapter>(*renderer);
    manager = std::make_unique<VSceneManager>(platform, *sceneRenderer, sceneSettings);
    sceneServices = AssembleScene(*manager, tasks);
    controller = &sceneServices->Controller();
    AssembleWidgets(*controller, *manager, scene);
    controller->SetSceneContext(scene);
    scene->input = &manager->Input();
    scene->playEffect = [this](const TString& name) { played.push_back(name.CStr()); };
    layer = VSceneModal::CreateShared(&platform);
    manager->PushModal(layer);
  }
  void TearDown() override {
    layer.reset();
    controller = nullptr;
    sceneServices.reset();
    manager.reset();
    sceneRenderer.reset();
    RunTasks();
    WidgetTest::TearDown();
  }

  lua_State* L() const { return manager->GetScript()->GetState(); }
  std::string Run(const std::string& text) { return RunLua(L(), text); }
  std::string Global(const char* name) { return LuaGlobal(L(), name); }
  // Declares the nodes into a 320 x 240 window of the layer.
  void Declare(const std::string& declarations) {
    ASSERT_TRUE(controller->DoLuaString(
        layer, TString(("Window2D{ name = 'window', x = 0, y = 0, w = 320, h = 240, " +
                        declarations + " }()")
                           .c_str())));
  }
  template <typename T>
  std::shared_ptr<T> Find(const std::string& name) {
    return std::static_pointer_cast<T>(layer->FindChildByName(name, -1));
  }
  VSceneInput& Input() { return manager->Input(); }
  void Move(int32_t x, int32_t y) { Input().OnMouseMove({x, y}); }
  void Press(int32_t x, int32_t y) { Input().OnMouseDown({x, y}, MouseButton::kLeftButton); }
  void Release(int32_t x, int32_t y) { Input().OnMouseUp({x, y}, MouseButton::kLeftButton); }
  void Click(int32_t x, int32_t y) {
    Move(x, y);
    Press(x, y);
    Release(x, y);
  }
  std::string Played() {
    std::string out;
    for (const std::string& name : played) out += (out.empty() ? "" : " ") + name;
    played.clear();
    return out;
  }

  std::unique_ptr<VSceneRendererAdapter> sceneRenderer;
  TSettingsStore sceneSettings;
  std::unique_ptr<VSceneManager> manager;
  std::unique_ptr<VSceneServices> sceneServices;
  // The controller of the scene's services.
  VSceneController* controller = nullptr;
  VSceneManager::ModalPtr layer;
  std::vector<std::string> played;
};
