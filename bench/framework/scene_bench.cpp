// The scene graph's per-frame paths on a tree of 2,000 2-D nodes: the drawing
// traversal (no pixels: the nodes' own drawing does nothing; aim under 1 ms
// a frame), picking the node under the mouse, and saving the tree as text;
// declaring a 500-node scene from Lua; and nesting 1,000 nodes in a chain
// against attaching them side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "framework/core/binding/script.h"
#include "framework/scene/controller/scene_controller.h"

#include "framework/scene/controller/scene_saver.h"
#include "framework/scene/manager/scene_input.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/scene_assembly.h"
#include "figures_reporter.h"

namespace {

// A 20 x 20 square at the node's position that answers hit tests.
class Square : public V2DNode {
 public:
  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    if (NodePtr child = VSceneNode::HitTest(p, parentState, hitState)) return child;
    const VDrawSpec combined = DrawSpec().Combine(parentState);
    const float x = combined.transform.m[3][0];
    const float y = combined.transform.m[3][1];
    return (p.x >= x && p.x < x + 20 && p.y >= y && p.y < y + 20) ? SelfPtr() : NodePtr();
  }
};

// 40 groups of 49 squares under one root: 2,001 nodes, layers mixed so the
// first pass sorts.
std::shared_ptr<V2DNode> MakeTree() {
  auto root = std::make_shared<V2DNode>();
  for (int g = 0; g < 40; ++g) {
    auto group = std::make_shared<V2DNode>();
    group->SetPositionXY(float(g % 8) * 100, float(g / 8) * 100);
    root->AddChild(group);
    for (int i = 0; i < 49; ++i) {
      auto square = std::make_shared<Square>();
      square->SetPositionXY(float(i % 7) * 12, float(i / 7) * 12);
      square->SetLayer(float((i * 7) % 5) - 2);
      group->AddChild(square);
    }
  }
  return root;
}

struct OneLayer : ISceneInputLayers {
  std::shared_ptr<VSceneNode> GetOverlayRoot() override { return {}; }
  std::shared_ptr<VSceneNode> GetTopModalRoot() override { return root; }
  std::shared_ptr<VSceneNode> GetTopModalFocus() override { return {}; }
  std::shared_ptr<VSceneNode> root;
};

void BM_DrawTraversal2000(benchmark::State& state) {
  auto root = MakeTree();
  const VSceneEvent draw(SceneEventType::kDraw);
  for (auto _ : state) benchmark::DoNotOptimize(root->HandleEvent(draw, VDrawSpec(), true));
  state.SetLabel("aim: under 1 ms");
}
BENCHMARK(BM_DrawTraversal2000)->Unit(benchmark::kMicrosecond);

void BM_PickUnderMouse2000(benchmark::State& state) {
  OneLayer layers;
  layers.root = MakeTree();
  VSceneInput input(layers);
  int step = 0;
  for (auto _ : state) {
    step = (step + 37) % 800;
    benchmark::DoNotOptimize(input.OnMouseMove({step, (step * 3) % 500}));
  }
}
BENCHMARK(BM_PickUnderMouse2000)->Unit(benchmark::kMicrosecond);

void BM_SaveTree2000(benchmark::State& state) {
  auto root = MakeTree();
  VSceneTypeNames names;
  names.Register(V2DNode::TypeId(), "V2DNode");
  VSceneSaver saver(names);
  for (auto _ : state) benchmark::DoNotOptimize(saver.SaveNode(*root, -1, {}));
}
BENCHMARK(BM_SaveTree2000)->Unit(benchmark::kMicrosecond);

// One iteration attaches 1,000 new nodes, each under the one before (a
// chain far deeper than any scene's), or each under one root: an attachment
// costs a step whatever its depth (aim: the chain within twice the row).
void AttachNodes(benchmark::State& state, bool nested) {
  for (auto _ : state) {
    auto root = std::make_shared<V2DNode>();
    std::shared_ptr<V2DNode> parent = root;
    for (int i = 0; i < 1000; ++i) {
      auto node = std::make_shared<V2DNode>();
      parent->AddChild(node);
      if (nested) parent = node;
    }
    benchmark::DoNotOptimize(parent->GetDepth());
  }
  state.SetLabel("aim: the chain within twice the row");
}
void BM_AttachChain1000(benchmark::State& state) { AttachNodes(state, true); }
void BM_AttachRow1000(benchmark::State& state) { AttachNodes(state, false); }
BENCHMARK(BM_AttachChain1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttachRow1000)->Unit(benchmark::kMicrosecond);

// One iteration attaches 10,000 nodes under one root and detaches them
// from the last to the first: a child is taken from its place in the list,
// not searched for (aim: within twice BM_AttachRow1000 ten times over).
void BM_DetachRowLastFirst10000(benchmark::State& state) {
  for (auto _ : state) {
    auto root = std::make_shared<V2DNode>();
    std::vector<std::shared_ptr<V2DNode>> row(10000);
    for (auto& node : row) {
      node = std::make_shared<V2DNode>();
      root->AddChild(node);
    }
    for (auto it = row.rbegin(); it != row.rend(); ++it) root->RemoveChild(*it);
    benchmark::DoNotOptimize(root->GetChildren().size());
  }
  state.SetLabel("aim: within twice BM_AttachRow1000 ten times over");
}
BENCHMARK(BM_DetachRowLastFirst10000)->Unit(benchmark::kMicrosecond);

// The main script without a scene manager around it.
class MainScriptOnly : public IMainSceneManager {
 public:
  std::shared_ptr<VScript> GetScript() override {
    if (!script) script = VScript::Create(tasks);
    return script;
  }
  bool HandleMessage(const TPlatformEvent&) override { return false; }
  bool RunScript(const TString&) override { return false; }
  bool QueueCommand(const TString&) override { return false; }

  TTaskList tasks;
  std::shared_ptr<VScript> script;
};

// 20 panels of 24 nodes, each placed with the layout constants, under one
// scene: 500 declared nodes.
std::string FiveHundredNodeScene() {
  std::string text = "kCenter = 80000; kMax = 160000\nMakeScene{\n";
  for (int panel = 0; panel < 20; ++panel) {
    text += "  Sprite{ name = 'panel" + std::to_string(panel) + "', x = kCenter, y = " +
            std::to_string(panel * 30) + ", layer = " + std::to_string(panel % 3) + ",\n";
    for (int i = 0; i < 24; ++i) {
      text += "    Sprite{ name = 'n" + std::to_string(i) + "', x = kMax - " + std::to_string(i * 10) +
              ", y = 4, alpha = 0.5, scale = {2, 2} },\n";
    }
    text += "  },\n";
  }
  return text + "}\n";
}

void BM_DeclareScene500(benchmark::State& state) {
  MainScriptOnly manager;
  VSceneServices scene(manager, manager.tasks);
  VSceneController& controller = scene.Controller();
  const TString text = FiveHundredNodeScene().c_str();
  TPlatformEvent tick;
  tick.type = PlatformEventType::kTick;
  for (auto _ : state) {
    auto root = std::make_shared<V2DNode>();
    benchmark::DoNotOptimize(controller.DoLuaString(root, text));
    controller.HandleMessage(tick);  // releases the declared nodes with the root
  }
}
BENCHMARK(BM_DeclareScene500)->Unit(benchmark::kMillisecond);

}  // namespace

ENGINE_BENCHMARK_MAIN();
