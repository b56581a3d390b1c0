// Picking the node under the mouse through the scene manager: a modal layer
// whose one window holds a tree of 2,000 2-D nodes; each iteration is one
// mouse-move event from the platform (hit test, enter/leave/move events).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/task_list.h"
#include "framework/core/framework_platform.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/drawing/scene_window_pass.h"
#include "framework/scene/manager/scene_manager.h"
#include "scene_manager_doubles.h"
#include "framework/scene/nodes/v2d_node.h"

namespace {

using bench_scene::BenchPlatform;
using bench_scene::NoDrawing;

// A 20 x 20 square at the node's position.
class Square : public V2DNode {
 public:
  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    const VDrawSpec combined = DrawSpec().Combine(parentState);
    if (NodePtr child = VSceneNode::HitTest(p, combined, hitState)) return child;
    const float x = combined.transform.m[3][0];
    const float y = combined.transform.m[3][1];
    if (!(p.x >= x && p.x < x + 20 && p.y >= y && p.y < y + 20)) return {};
    if (hitState) *hitState = parentState;
    return SelfPtr();
  }
};

// The window: its children are searched under its own state.
class Window : public Square, public ISceneWindowPass {
 public:
  void RenderPass(ISceneRenderer&) override {}
  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    return VSceneNode::HitTest(p, DrawSpec().Combine(parentState), hitState);
  }
};

void BM_PickThroughSceneManager2000(benchmark::State& state) {
  BenchPlatform platform;
  NoDrawing renderer;
  TSettingsStore settings;
  VSceneManager manager(platform, renderer, settings);
  auto modal = VSceneModal::CreateShared(&platform);
  auto window = std::make_shared<Window>();
  modal->AddChild(window);
  for (int g = 0; g < 40; ++g) {
    auto group = std::make_shared<V2DNode>();
    group->SetPositionXY(float(g % 8) * 100, float(g / 8) * 100);
    window->AddChild(group);
    for (int i = 0; i < 49; ++i) {
      auto square = std::make_shared<Square>();
      square->SetPositionXY(float(i % 7) * 12, float(i / 7) * 12);
      square->SetLayer(float((i * 7) % 5) - 2);
      group->AddChild(square);
    }
  }
  manager.PushModal(modal);
  TPlatformEvent move;
  move.type = PlatformEventType::kMouseMove;
  int step = 0;
  for (auto _ : state) {
    step = (step + 37) % 800;
    move.x = static_cast<int16_t>(step);
    move.y = static_cast<int16_t>((step * 3) % 500);
    benchmark::DoNotOptimize(manager.HandleMessage(move));
  }
  manager.PopAllModals();
}
BENCHMARK(BM_PickThroughSceneManager2000)->Unit(benchmark::kMicrosecond);

}  // namespace
