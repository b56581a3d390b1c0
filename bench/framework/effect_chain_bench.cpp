// A recursive effect (a glow) on the top of a chain of 2-D nodes: the cost of
// attaching it, which reaches every node of the chain, and of removing every
// effect of the top again, at chains of 500, 1,000, 2,000 and 4,000 nodes.
// Each step of either should cost the same whatever the depth. Prints, per
// depth, the median of attaching and removing in ms and per node in us, and
//   glow per node at 4000 against 500: ratio <r> (aim: under 2)
#include <cstdio>
#include <memory>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "framework/scene/effects/scene_effect.h"
#include "framework/scene/effects/scene_glow.h"
#include "framework/scene/nodes/v2d_node.h"
#include "median.h"

namespace {

constexpr int kRuns = 9;

// The chain's top; its nodes are held by their parents.
std::shared_ptr<V2DNode> MakeChain(int depth) {
  auto top = std::make_shared<V2DNode>();
  std::shared_ptr<V2DNode> parent = top;
  for (int i = 1; i < depth; ++i) {
    auto node = std::make_shared<V2DNode>();
    parent->AddChild(node);
    parent = node;
  }
  return top;
}

// The median time in ms of attaching a glow to the top of the chain and
// removing every effect of the top again.
double AttachAndRemove(TTaskList& tasks, int depth) {
  const std::shared_ptr<V2DNode> top = MakeChain(depth);
  const VEffectContext context{tasks, {}};
  return bench::MedianTime(kRuns, [&] {
    top->AddSceneListener(VSceneGlow::CreateForNode(context, 1.0f, 500, TString("linear")));
    top->RemoveListenersOfKind(VSceneEffect::TypeId());
  });
}

}  // namespace

int main() {
  TTaskList tasks;
  const std::vector<int> depths = {500, 1000, 2000, 4000};
  std::vector<double> perNode;
  for (const int depth : depths) {
    const double ms = AttachAndRemove(tasks, depth);
    perNode.push_back(ms * 1000.0 / depth);
    std::printf("glow on a chain of %d: attach and remove %.3f ms, %.3f us a node\n", depth, ms,
                perNode.back());
  }
  const double ratio = perNode.back() / perNode.front();
  std::printf("glow per node at %d against %d: ratio %.2f (aim: under 2)\n", depths.back(),
              depths.front(), ratio);
  if (!(ratio < 2.0))
    std::printf("NOTE: a node deep in a chain costs the glow more than one near its top\n");
  return 0;
}
