#include "framework/scene/nodes/scene_walk_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../scene_fixture.h"
#include "core/platform/tasks/clock.h"
#include "framework/particles/particle_node.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/node_types_3d.h"
#include "framework/scene/3d/object_node.h"
#include "framework/scene/3d/v3d_node.h"
#include "framework/scene/controller/scene_saver.h"
#include "framework/scene/mesh/mesh_sprite.h"
#include "framework/scene/scene_node_types.h"
#include "framework/scene/sprites/animated_sprite.h"
#include "framework/scene/sprites/sprite.h"
#include "framework/scene/sprites/sprite_node_types.h"
#include "framework/scene/sprites/sprite_object.h"
#include "framework/scene/window/scene_window.h"
#include "framework/widgets/controls/bar_gauge.h"
#include "framework/widgets/controls/slide_list.h"
#include "framework/widgets/controls/sprite_button.h"
#include "framework/widgets/controls/sprite_gradient.h"
#include "framework/widgets/controls/sprite_scrollable.h"
#include "framework/widgets/controls/sprite_slider.h"
#include "framework/widgets/controls/sweep_gauge.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "framework/widgets/text/sprite_text.h"
#include "framework/widgets/text/sprite_text_edit.h"
#include "framework/widgets/widget_node_types.h"
#include "host/os/thread_stack.h"
#include "support/stack_thread.h"

namespace {

using NodePtr = VSceneNode::NodePtr;

constexpr size_t kMiB = size_t{1} << 20;

// Every kind of node a script can make, by the name it is declared with.
struct Kind {
  std::string name;
  VSceneNode::Factory factory;
};

std::vector<Kind> AllKinds() {
  std::vector<Kind> kinds{{"SceneNode", &VSceneNode::Create}, {"Particles", &V2DParticleNode::Create}};
#define SCENE_WALK_KIND(name, Class, summary) kinds.push_back({name, &Class::Create});
  SCENE_NODE_TYPES(SCENE_WALK_KIND)
  SCENE_SPRITE_NODE_TYPES(SCENE_WALK_KIND)
  SCENE_3D_NODE_TYPES(SCENE_WALK_KIND)
  SCENE_WIDGET_NODE_TYPES(SCENE_WALK_KIND)
#undef SCENE_WALK_KIND
  return kinds;
}

// A chain `levels` deep below its root, each node of the kind; a kind that
// takes no child of its own kind (a window) takes a 2-D node between, and a
// kind of no space (the plain node) lies between 2-D nodes. Answers the
// root and the deepest node, or nothing when the kind makes no chain.
struct Chain {
  NodePtr root;
  NodePtr deepest;
};

Chain MakeChain(VSceneNode::Factory factory, int levels) {
  Chain chain{VSceneNode::CreateFromFactory(factory), nullptr};
  chain.deepest = chain.root;
  while (chain.deepest->GetDepth() < levels) {
    NodePtr next = VSceneNode::CreateFromFactory(factory);
    chain.deepest->AddChild(next);
    if (next->GetParent() != chain.deepest) {
      next = std::make_shared<V2DNode>();
      chain.deepest->AddChild(next);
      if (next->GetParent() != chain.deepest) return {};
    }
    chain.deepest = next;
  }
  return chain;
}

class Spider : public VSceneSpider {
 public:
  bool Visit(const NodePtr& node) override {
    ++visited;
    return node != nullptr;
  }
  int visited = 0;
};

// The walks of a tree, each started at the root of a chain, but for those
// that start at its deepest node and walk up.
struct Walk {
  const char* name;
  std::function<void(Chain&)> run;
};

std::vector<Walk> AllWalks() {
  return {
      {"draw", [](Chain& c) { c.root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true); }},
      {"hit test",
       [](Chain& c) {
         VDrawSpec state;
         c.root->HitTest({1, 1}, VDrawSpec(), &state);
       }},
      {"measure", [](Chain& c) { c.root->GetAbsRect(VDrawSpec(), -1); }},
      {"search", [](Chain& c) { c.root->FindChildByName("nowhere"); }},
      {"spider",
       [](Chain& c) {
         Spider spider;
         c.root->ForEachDescendant(spider, -1);
       }},
      {"tint",
       [](Chain& c) {
         if (auto flat = V2DNode::CastFrom(c.root)) flat->SetTint(0.5f, 0.5f, 0.5f, -1);
         if (auto solid = V3DNode::CastFrom(c.root)) solid->SetTint({0.5f, 0.5f, 0.5f, 1.0f}, -1);
       }},
      {"states",
       [](Chain& c) {
         if (auto object = VSpriteObject::CastFrom(c.root)) object->ApplyState("on", "off", -1);
       }},
      {"place",
       [](Chain& c) {
         VDrawSpec above;
         c.deepest->GetParentTransform(above);
         c.deepest->GetLocalRect();
       }},
      {"clock",
       [](Chain& c) {
         TClock clock;
         c.root->SetUpdateClock(&clock);
         c.root->SetUpdateClock(nullptr);
       }},
      {"save", [](Chain& c) { VSceneSaver(VSceneTypeNames()).SaveNode(*c.root, -1, {}); }},
      {"release", [](Chain& c) { c = {}; }},
  };
}

// Each level of every walk over every kind of node takes no more of the
// stack than the level's cost the depth of a tree is reckoned with: a tree
// as deep as that allows is walked whole. Measured as the growth of the
// stack used from a chain to one deeper; the release of a chain comes last.
TEST(SceneWalkStackTest, NoWalkTakesMoreForALevelThanTheDepthIsReckonedWith) {
  constexpr int kShallow = 32, kDeep = 160;
  for (const Kind& kind : AllKinds()) {
    Chain chains[2] = {MakeChain(kind.factory, kShallow), MakeChain(kind.factory, kDeep)};
    if (!chains[0].root) continue;  // a node of no space (the plain node) takes no children
    for (const Walk& walk : AllWalks()) {
      size_t used[2] = {0, 0};
      for (int i = 0; i < 2; ++i) used[i] = RunOnStack(kMiB, [&] { walk.run(chains[i]); });
      const double perLevel = (double(used[1]) - double(used[0])) / (kDeep - kShallow);
      EXPECT_LE(perLevel, double(scene_walk::LevelBytes())) << kind.name << ", " << walk.name;
    }
  }
}

// The reserves and the level's cost leave an 8 MiB stack, a main thread's
// usual, some thousands of levels, and a smaller stack fewer.
TEST(SceneWalkStackTest, TheDepthFollowsTheStack) {
  EXPECT_GE(scene_walk::DeepestLevel(8 * kMiB), 3000);
  EXPECT_LT(scene_walk::DeepestLevel(kMiB), scene_walk::DeepestLevel(8 * kMiB) / 8);
  EXPECT_GT(scene_walk::DeepestLevel(kMiB), 100);
  EXPECT_EQ(scene_walk::DeepestLevel(256 * 1024), 0);
  EXPECT_GT(scene_walk::DeepestLevel(host::os::kLargestCountedStack), scene_walk::DeepestLevel(8 * kMiB));
}

// The node at the bottom of a chain: it counts its drawings and tints,
// answers every hit test and has a rectangle of its own.
class Bottom : public V2DNode {
 public:
  Bottom() { SetName("bottom"); }
  void OnEvent(const VSceneEvent& event, const VDrawSpec&) override {
    if (event.IsDrawing()) ++drawn;
  }
  NodePtr HitTest(VScenePoint, const VDrawSpec&, VDrawSpec*) override { return SelfPtr(); }
  TRect GetLocalRect() const override { return {0, 0, 10, 10}; }
  int drawn = 0;
};

// 2-D nodes one pixel apart, `levels` deep below the root, the bottom one a
// Bottom; built on the calling thread.
std::vector<std::shared_ptr<V2DNode>> Nodes2D(int levels) {
  std::vector<std::shared_ptr<V2DNode>> chain{std::make_shared<V2DNode>()};
  for (int level = 1; level <= levels; ++level) {
    std::shared_ptr<V2DNode> node = level < levels ? std::make_shared<V2DNode>() : std::make_shared<Bottom>();
    node->SetPositionXY(1, 0);
    chain.back()->AddChild(node);
    if (node->GetParent() != chain.back()) break;
    chain.push_back(node);
  }
  return chain;
}

// How many nodes the text of a saved 2-D chain declares.
size_t SavedNodes(VSceneNode& root) {
  VSceneTypeNames names;
  names.Register(V2DNode::TypeId(), "Node2D");
  names.Register(Bottom::TypeId(), "Node2D");
  const std::string text = VSceneSaver(names).SaveNode(root, -1, {});
  size_t count = 0;
  for (size_t at = text.find("Node2D{"); at != std::string::npos; at = text.find("Node2D{", at + 1)) ++count;
  return count;
}

// On a thread's stack of each size, a chain grows as deep as the stack can
// walk and no deeper, and there every walk reaches its bottom: an 8 MiB
// stack, a main thread's usual, holds the 3,000 levels that always drew,
// and a 1 MiB one a smaller tree.
TEST(SceneWalkStackTest, AThreadWalksTheDeepestTreeItsStackAllowsToTheBottom) {
  int deepest[2] = {0, 0};
  const size_t sizes[2] = {kMiB, 8 * kMiB};
  for (int i = 0; i < 2; ++i) {
    RunOnStack(sizes[i], [&] {
      const int kMax = deepest[i] = scene_walk::DeepestLevel();
      std::vector<std::shared_ptr<V2DNode>> chain = Nodes2D(kMax);
      ASSERT_EQ(chain.size(), size_t(kMax) + 1);
      const std::shared_ptr<V2DNode> root = chain.front();
      const auto bottom = std::static_pointer_cast<Bottom>(chain.back());
      chain.clear();
      auto below = std::make_shared<V2DNode>();
      bottom->AddChild(below);
      EXPECT_FALSE(below->GetParent()) << "the level below the deepest is refused";

      root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
      EXPECT_EQ(bottom->drawn, 1);
      EXPECT_EQ(root->HitTest({0, 0}, VDrawSpec(), nullptr), bottom);
      const TRect rect = root->GetAbsRect(VDrawSpec(), -1);
      EXPECT_EQ(rect.right, kMax + 10);
      EXPECT_EQ(rect.bottom, 10);
      EXPECT_EQ(root->FindChildByName("bottom"), bottom);
      Spider spider;
      root->ForEachDescendant(spider, -1);
      EXPECT_EQ(spider.visited, kMax);
      root->SetTint(0.5f, 0.25f, 0.0f, -1);
      EXPECT_EQ(bottom->GetTint().g, 0.25f);
      EXPECT_NEAR(bottom->GetAbsPosition().x, float(kMax), 1e-3);
      EXPECT_EQ(SavedNodes(*root), size_t(kMax) + 1);
    });
  }
  EXPECT_GE(deepest[1], 3000);
  EXPECT_LT(deepest[0], deepest[1] / 8);
  EXPECT_GT(deepest[0], 100);
}

// What walks a tree without recursion goes all the way on any stack: a tree
// built on a large stack far deeper than a small one can walk by recursion
// is measured, saved, set a clock and released on the small one, and drawn
// there as deep as its stack allows.
TEST(SceneWalkStackTest, ASmallStackSavesAndReleasesATreeItCannotDraw) {
  constexpr int kLevels = 20000;
  std::vector<std::shared_ptr<V2DNode>> chain;
  RunOnStack(64 * kMiB, [&] { chain = Nodes2D(kLevels); });
  ASSERT_EQ(chain.size(), size_t(kLevels) + 1);
  std::shared_ptr<V2DNode> root = chain.front();
  std::weak_ptr<V2DNode> bottom = chain.back();
  chain.clear();
  testing::internal::CaptureStderr();
  RunOnStack(256 * 1024, [&] {
    TClock clock;
    root->SetUpdateClock(&clock);
    EXPECT_EQ(bottom.lock()->GetUpdateClock(), &clock);
    root->SetUpdateClock(nullptr);
    EXPECT_NEAR(bottom.lock()->GetAbsPosition().x, float(kLevels), 1e-3);
    EXPECT_EQ(SavedNodes(*root), size_t(kLevels) + 1);
    root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
    EXPECT_EQ(std::static_pointer_cast<Bottom>(bottom.lock())->drawn, 0);
    EXPECT_FALSE(root->HitTest({0, 0}, VDrawSpec(), nullptr));
    root.reset();
    EXPECT_TRUE(bottom.expired());
  });
  testing::internal::GetCapturedStderr();
}

// A walk started where little of the stack is left (a script deep in nested
// calls) goes no deeper than the stack left allows: it leaves the levels
// below out instead of running off the stack's end.
TEST(SceneWalkStackTest, AWalkStartedNearTheStacksEndStopsShort) {
  testing::internal::CaptureStderr();
  RunOnStack(kMiB, [] {
    std::vector<std::shared_ptr<V2DNode>> chain = Nodes2D(scene_walk::DeepestLevel());
    const std::shared_ptr<V2DNode> root = chain.front();
    const auto bottom = std::static_pointer_cast<Bottom>(chain.back());
    chain.clear();
    // Uses the stack down to a few levels above the reserve, then walks.
    const size_t stopAt = scene_walk::ReserveBelow(host::os::ThisThreadStackSize()) + 4 * scene_walk::LevelBytes();
    std::function<void()> descend = [&] {
      volatile char frame[512];
      frame[0] = 1;
      if (host::os::StackLeft() > stopAt) {
        descend();
      } else {
        root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
        EXPECT_FALSE(root->HitTest({0, 0}, VDrawSpec(), nullptr));
        EXPECT_FALSE(root->FindChildByName("bottom"));
        EXPECT_TRUE(root->GetAbsRect(VDrawSpec(), -1).IsEmpty());
        root->SetTint(0.5f, 0.5f, 0.5f, -1);
      }
      EXPECT_EQ(frame[0], 1);
    };
    descend();
    EXPECT_EQ(bottom->drawn, 0);
    EXPECT_EQ(bottom->GetTint().r, 1.0f);
    root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true);
    EXPECT_EQ(bottom->drawn, 1) << "from the top of the stack the walk reaches the bottom";
  });
  testing::internal::GetCapturedStderr();
}

}  // namespace
