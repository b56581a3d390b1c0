#pragma once

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../core/hadex_fixture.h"
#include "core/platform/script/lua_file_layer.h"
#include "core/platform/settings/settings_store.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/manager/scene_manager.h"
#include "framework/scene/nodes/v2d_node.h"

// A platform whose foreground state the test sets.
class ScenePlatform : public RecordingPlatform {
 public:
  using RecordingPlatform::RecordingPlatform;
  bool IsActive() override { return active; }
  bool active = true;
};

// Records the frame and block calls as words in a shared log.
class RecordingRenderer : public ISceneRenderer {
 public:
  explicit RecordingRenderer(std::vector<std::string>& log) : mLog(log) {}
  bool BeginDraw() override {
    mLog.push_back(canDraw ? "begin" : "begin-refused");
    return canDraw;
  }
  void EndDraw() override { mLog.push_back("end"); }
  bool Begin2d() override { return true; }
  void End2d() override {}
  bool Begin3d() override { return true; }
  void End3d() override {}
  void PushDisplayViewport(const TRect&) override {}
  void PopDisplayViewport() override {}
  void DrawQuad(const VSceneQuadDraw&, const std::shared_ptr<TTexture>&) override { mLog.push_back("quad"); }
  TRenderer* EngineRenderer() override { return nullptr; }
  bool canDraw = true;

 private:
  std::vector<std::string>& mLog;
};

// A scene window over a rectangle: its pass logs "draw:name" and runs an
// optional action; it answers hit tests with its children, then itself.
// Its own handling logs "name:code".
class TestWindow : public V2DNode, public ISceneWindowPass {
 public:
  TestWindow(const std::string& name, TRect rect, std::vector<std::string>& log) : mRect(rect), mLog(log) {
    SetName(name);
  }
  static std::shared_ptr<TestWindow> Make(const std::string& name, TRect rect, std::vector<std::string>& log) {
    return std::make_shared<TestWindow>(name, rect, log);
  }
  void RenderPass(ISceneRenderer&) override {
    mLog.push_back("draw:" + GetName());
    if (onDraw) onDraw();
  }
  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    if (NodePtr child = VSceneNode::HitTest(p, DrawSpec().Combine(parentState), hitState)) return child;
    const bool inside = p.x >= mRect.left && p.x < mRect.right && p.y >= mRect.top && p.y < mRect.bottom;
    if (!inside) return {};
    if (hitState) *hitState = parentState;
    return SelfPtr();
  }
  void OnEvent(const VSceneEvent& event, const VDrawSpec&) override {
    mLog.push_back(GetName() + ":" + std::to_string(event.type));
    if (onEvent) onEvent(event);
  }
  std::function<void()> onDraw;
  std::function<void(const VSceneEvent&)> onEvent;

 private:
  TRect mRect;
  std::vector<std::string>& mLog;
};

// A scene manager over a recording platform and renderer, with the sample
// game's scene manager script as its main script and the manager's "scene"
// functions published as the global table "scene".
class SceneManagerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    InstallLuaFileLayer();
    std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/sample/assets/scripts/scenemanager.lua");
    std::ostringstream text;
    text << in.rdbuf();
    Put("assets/scripts/scenemanager.lua", text.str());
    Put("assets/scripts/good.lua", text.str());  // for tests that break the script after it
    manager = std::make_unique<VSceneManager>(platform, renderer, settings);
    lua_State* state = L();
    lua_newtable(state);
    VLuaMethodTable methods(state, lua_gettop(state), 0);
    manager->RegisterLuaMethods(methods);
    lua_setglobal(state, "scene");
  }
  void TearDown() override {
    manager.reset();
    mTasks.Run(TTaskPass::kOrdinary);  // closes the states let go
    luaL_setfileopener(nullptr);
    FrameworkTest::TearDown();
  }
  lua_State* L() const { return manager->GetScript()->GetState(); }
  void Event(int32_t type, int32_t code = 0, int16_t x = 0, int16_t y = 0) {
    TPlatformEvent event;
    event.type = static_cast<PlatformEventType>(type);
    event.code = code;
    event.x = x;
    event.y = y;
    manager->HandleMessage(event);
  }
  void Tick() { Event(1); }
  // A left press and its release at one point.
  void Click(int16_t x, int16_t y) {
    Event(5, 0, x, y);
    Event(7, 0, x, y);
  }
  // A layer named `name` holding one window of that name over `rect`.
  VSceneManager::ModalPtr Layer(const std::string& name, TRect rect = {0, 0, 100, 100}) {
    auto modal = VSceneModal::CreateShared(&platform);
    modal->SetName(name);
    modal->AddChild(TestWindow::Make(name, rect, log));
    return modal;
  }

  std::vector<std::string> log;
  ScenePlatform platform{mTasks};
  RecordingRenderer renderer{log};
  TSettingsStore settings;
  std::unique_ptr<VSceneManager> manager;
};
