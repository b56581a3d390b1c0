// Scene windows in the scene manager's layers: drawn by the layer's pass and
// picked by the manager's input.
#include <gtest/gtest.h>

#include "../scene_manager_fixture.h"
#include "framework/scene/window/scene_window.h"

namespace {

// A window that notes where the mouse went down on it.
class PressedWindow : public VSceneWindow {
 public:
  PressedWindow() : VSceneWindow(SceneWindowMode::k2D) {}
  void OnMouseDown(TVec2& pos, uint32_t buttons) override {
    (void)buttons;
    presses.push_back(pos);
  }
  std::vector<TVec2> presses;
};

TEST_F(SceneManagerTest, LayersDrawAndPickTheirSceneWindows) {
  auto modal = VSceneModal::CreateShared(&platform);
  auto window = std::make_shared<PressedWindow>();
  window->SetWindowPos(10, 10);
  window->SetWindowSize(50, 40);
  window->SetBgColor({0.0f, 0.5f, 0.0f, 1.0f});
  modal->AddChild(window);
  ASSERT_EQ(window->GetParent(), modal);
  manager->PushModal(modal);

  Event(15);  // a repaint draws the layer: its window's background is one quad
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "quad", "end"}));

  // Only a window that hit-tests itself is the node under the mouse.
  Event(static_cast<int32_t>(PlatformEventType::kMouseMove), 0, 20, 30);
  Event(static_cast<int32_t>(PlatformEventType::kLeftButtonDown), 0, 20, 30);
  EXPECT_TRUE(window->presses.empty());
  Event(static_cast<int32_t>(PlatformEventType::kLeftButtonUp), 0, 20, 30);
  window->SetHitTest(true, true);
  Event(static_cast<int32_t>(PlatformEventType::kMouseMove), 0, 21, 30);
  Event(static_cast<int32_t>(PlatformEventType::kLeftButtonDown), 0, 21, 30);
  ASSERT_EQ(window->presses.size(), 1u);
  EXPECT_EQ(window->presses[0], TVec2(11, 20));  // relative to the window's corner
}

}  // namespace
