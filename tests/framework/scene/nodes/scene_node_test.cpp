#include "framework/scene/nodes/scene_node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numbers>

#include "../scene_fixture.h"
#include "core/platform/tasks/clock.h"
#include "framework/scene/nodes/scene_walk_stack.h"
#include "framework/scene/nodes/v2d_node.h"

namespace {

using Log = std::vector<std::string>;

class SceneNodeTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingNode> Node(const std::string& name, float layer = 0.0f) {
    return RecordingNode::Make(name, log, layer);
  }
  std::shared_ptr<RecordingListener> Listener(const std::string& name) {
    return std::make_shared<RecordingListener>(name, log);
  }
  void Draw(const std::shared_ptr<VSceneNode>& root, bool toListeners = true) {
    root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), toListeners);
  }

  Log log;
};

TEST_F(SceneNodeTest, RefusedAttachmentsChangeNothing) {
  auto plain = VSceneNode::CreateFromFactory(&VSceneNode::Create);
  auto other = VSceneNode::CreateFromFactory(&VSceneNode::Create);
  plain->AddChild(other);  // plain nodes share no space
  EXPECT_TRUE(plain->GetChildren().empty());

  auto root = Node("root");
  auto a = Node("a");
  auto b = Node("b");
  root->AddChild(a);
  a->AddChild(b);
  b->AddChild(root);  // a cycle
  root->AddChild(root);
  root->AddChild(nullptr);
  root->AddChild(b);  // already has a parent
  EXPECT_EQ(root->GetChildren().size(), 1u);
  EXPECT_FALSE(root->GetParent());
  EXPECT_EQ(b->GetParent(), a);
  EXPECT_FALSE(root->RemoveChild(b));
}

TEST_F(SceneNodeTest, AttachingHandsTheClockDownAndDetachingTakesItBack) {
  TClock clock;
  auto root = Node("root");
  root->SetUpdateClock(&clock);
  auto a = Node("a");
  auto b = Node("b");
  auto c = Node("c");
  a->AddChild(b);
  b->AddChild(c);
  root->AddChild(a);
  EXPECT_EQ(c->GetUpdateClock(), &clock);
  EXPECT_TRUE(root->RemoveChild(a));
  EXPECT_FALSE(a->GetParent());
  EXPECT_EQ(c->GetUpdateClock(), nullptr);
}

TEST_F(SceneNodeTest, SearchesFollowDepthAndChildOrder) {
  auto root = Node("root");
  auto a = Node("a");
  auto deep = Node("x");
  auto later = Node("x");
  root->AddChild(a);
  a->AddChild(deep);
  root->AddChild(later);
  EXPECT_EQ(root->FindChildByName("root", 0), root);
  EXPECT_FALSE(root->FindChildByName("a", 0));
  EXPECT_EQ(root->FindChildByName("x"), deep);
  EXPECT_EQ(root->FindChildByName("x", 1), later);
  EXPECT_EQ(deep->FindParentByName("root"), root);
}

TEST_F(SceneNodeTest, DrawsByLayerWithNegativeLayersBehindTheParent) {
  auto root = Node("root");
  auto front = Node("front", 2);
  auto front2 = Node("front2", 2);
  auto behind = Node("behind", -1);
  auto hidden = Node("hidden", 1);
  hidden->SetVisible(false);
  hidden->AddChild(Node("underHidden"));
  auto zero = Node("zero", 0);
  for (auto& n : {front, front2, behind, hidden, zero}) root->AddChild(n);
  Draw(root);
  EXPECT_EQ(log, (Log{"behind:101", "root:101", "zero:101", "front:101", "front2:101"}));

  // Changing a layer re-sorts at the next pass; equal keys keep their order.
  log.clear();
  front->SetLayer(-5);
  Draw(root);
  EXPECT_EQ(log, (Log{"front:101", "behind:101", "root:101", "zero:101", "front2:101"}));
}

TEST_F(SceneNodeTest, RenderFlagsSkipSelfOrChildren) {
  auto root = Node("root");
  auto child = Node("child");
  auto grandchild = Node("grandchild");
  root->AddChild(child);
  child->AddChild(grandchild);
  child->SetRendering(false, true);
  Draw(root);
  EXPECT_EQ(log, (Log{"root:101", "grandchild:101"}));
  log.clear();
  root->SetRendering(true, false);
  Draw(root);
  EXPECT_EQ(log, (Log{"root:101"}));
}

TEST_F(SceneNodeTest, ListenersSeeTraversalEventsAndCanSuppressDrawing) {
  auto root = Node("root");
  auto child = Node("child");
  root->AddChild(child);
  auto listener = Listener("L");
  root->AddSceneListener(listener);
  Draw(root, false);
  EXPECT_EQ(log, (Log{"root:101", "child:101"}));

  log.clear();
  Draw(root);
  EXPECT_EQ(log, (Log{"L:103", "L:105", "root:101", "L:106", "child:101", "L:104"}));

  // Handling kPreRender hides only the node's own image.
  log.clear();
  listener->handleCodes = {105};
  Draw(root);
  EXPECT_EQ(log, (Log{"L:103", "L:105", "child:101", "L:104"}));

  // Handling kPreRenderAll hides the whole subtree and the pass answers true.
  log.clear();
  listener->handleCodes = {103};
  EXPECT_TRUE(root->HandleEvent(VSceneEvent(SceneEventType::kDraw), VDrawSpec(), true));
  EXPECT_EQ(log, (Log{"L:103"}));
}

TEST_F(SceneNodeTest, DispatchOffersEveryListenerAndDetachesOnFalseOrDestroy) {
  auto node = Node("n");
  node->onlyDraw = false;
  auto first = Listener("A");
  auto second = Listener("B");
  auto third = Listener("C");
  first->markHandled = true;
  second->stayAttached = false;
  node->AddSceneListener(first);
  node->AddSceneListener(first);
  node->AddSceneListener(second);
  node->AddSceneListener(third);
  EXPECT_EQ(node->ListenerCount(), 3u);
  EXPECT_TRUE(node->HandleEvent(VSceneEvent(SceneEventType::kMouseDown), VDrawSpec(), true));
  EXPECT_EQ(log, (Log{"A:1", "B:1+", "B:detach", "C:1+"}));
  EXPECT_EQ(node->ListenerCount(), 2u);

  log.clear();
  first->markHandled = false;
  third->Destroy();
  EXPECT_FALSE(node->HandleEvent(VSceneEvent(SceneEventType::kMouseUp), VDrawSpec(), true));
  EXPECT_EQ(log, (Log{"A:3", "C:detach", "n:3"}));

  auto refused = Listener("R");
  refused->acceptAttach = false;
  node->AddSceneListener(refused);
  EXPECT_EQ(node->ListenerCount(), 1u);
  EXPECT_FALSE(node->RemoveSceneListener(refused));
}

TEST_F(SceneNodeTest, ListenersMayRemoveThemselvesAndOthersDuringDispatch) {
  auto node = Node("n");
  auto a = Listener("A");
  auto b = Listener("B");
  auto c = Listener("C");
  node->AddSceneListener(a);
  node->AddSceneListener(b);
  node->AddSceneListener(c);
  a->during = [&] { node->RemoveSceneListener(a); };
  b->during = [&] { node->RemoveSceneListener(c); };
  node->HandleEvent(VSceneEvent(SceneEventType::kMouseMove), VDrawSpec(), true);
  EXPECT_EQ(log, (Log{"A:2", "A:detach", "B:2", "C:detach"}));
  EXPECT_EQ(node->ListenerCount(), 1u);

  // A nested dispatch on the same node ends the outer one without detaching.
  log.clear();
  auto d = Listener("D");
  node->AddSceneListener(d);
  b->during = [&, nested = false]() mutable {
    if (nested) return;
    nested = true;
    node->HandleEvent(VSceneEvent(SceneEventType::kKeyDown), VDrawSpec(), true);
  };
  node->HandleEvent(VSceneEvent(SceneEventType::kMouseMove), VDrawSpec(), true);
  EXPECT_EQ(log, (Log{"B:2", "B:51", "D:51"}));
  EXPECT_EQ(node->ListenerCount(), 2u);
}

TEST_F(SceneNodeTest, TreeMayChangeFromInsideTheDrawingPass) {
  auto root = Node("root");
  auto a = Node("a");
  auto b = Node("b");
  auto c = Node("c");
  root->AddChild(a);
  root->AddChild(b);
  root->AddChild(c);
  // a removes its next sibling and itself; b is not drawn, a stays alive
  // for the rest of its own call.
  a->onDraw = [&] {
    root->RemoveChild(b);
    root->RemoveChild(a);
    a.reset();
    b.reset();
  };
  // c detaches the whole tree from the root and destroys it.
  c->onDraw = [&] {
    root->RemoveAllChildren();
    c.reset();
  };
  Draw(root);
  EXPECT_EQ(log, (Log{"root:101", "a:101", "c:101"}));
  EXPECT_TRUE(root->GetChildren().empty());
}

// The walks of a tree (drawing, hit tests, measuring, the searches) recurse
// once per level: a tree grows no deeper than the stack of the thread that
// builds and walks it lets them go, however it is built, and at that depth
// every one of them reaches the bottom.
TEST_F(SceneNodeTest, ATreeGrowsNoDeeperThanTheStackCanWalk) {
  const int kMax = scene_walk::DeepestLevel();
  ASSERT_GT(kMax, 10);
  // Top down, as a script nests sprites: the node that would lie below the
  // deepest level is refused, and nothing else changes.
  std::vector<std::shared_ptr<V2DNode>> chain{std::make_shared<V2DNode>()};
  const uint64_t refusals = VSceneNode::DepthRefusals();
  for (int i = 0; i <= kMax; ++i) {
    auto node = i < kMax - 1 ? std::make_shared<V2DNode>() : Node("bottom");
    node->SetPositionXY(1, 0);
    chain.back()->AddChild(node);
    if (!node->GetParent()) break;
    chain.push_back(node);
  }
  ASSERT_EQ(chain.size(), static_cast<size_t>(kMax + 1));
  EXPECT_EQ(VSceneNode::DepthRefusals(), refusals + 1);
  EXPECT_EQ(VSceneNode::LastRefusedDepth(), kMax + 1);
  const auto& root = chain.front();
  const auto& deepest = chain.back();
  EXPECT_EQ(deepest->GetDepth(), kMax);
  EXPECT_TRUE(deepest->GetChildren().empty());

  Draw(root);
  EXPECT_EQ(log, (Log{"bottom:101"}));
  EXPECT_NEAR(deepest->GetAbsPosition().x, float(kMax), 1e-3);
  EXPECT_EQ(root->FindChildByName("bottom"), deepest);
  TClock clock;
  root->SetUpdateClock(&clock);
  EXPECT_EQ(deepest->GetUpdateClock(), &clock);

  // Bottom up: a subtree is refused where it would reach too deep and taken
  // where it fits; detached, or outliving its parent, it is a tree of its own.
  const auto& middle = chain[kMax / 2];
  const auto& above = chain[kMax / 2 - 1];
  ASSERT_TRUE(above->RemoveChild(middle));
  EXPECT_EQ(middle->GetDepth(), 0);
  EXPECT_EQ(middle->GetSubtreeHeight(), kMax - kMax / 2);
  EXPECT_EQ(deepest->GetUpdateClock(), nullptr);
  {
    auto holder = std::make_shared<V2DNode>();
    above->AddChild(holder);
    holder->AddChild(middle);
    EXPECT_FALSE(middle->GetParent()) << "one level too deep";
    ASSERT_TRUE(above->RemoveChild(holder));
    holder->AddChild(middle);
    EXPECT_EQ(middle->GetParent(), holder);
    EXPECT_EQ(deepest->GetDepth(), kMax - kMax / 2 + 1);
  }
  EXPECT_EQ(deepest->GetDepth(), kMax - kMax / 2);
  above->AddChild(middle);
  EXPECT_EQ(middle->GetParent(), above);
  EXPECT_EQ(deepest->GetDepth(), kMax);
  EXPECT_EQ(deepest->GetUpdateClock(), &clock);
}

TEST_F(SceneNodeTest, HitTestAsksTopmostChildFirst) {
  class Box : public V2DNode {
   public:
    NodePtr HitTest(VScenePoint p, const VDrawSpec&, VDrawSpec*) override {
      return (p.x >= 0 && p.x < 10) ? SelfPtr() : NodePtr();
    }
  };
  auto root = Node("root");
  auto under = std::make_shared<Box>();
  auto over = std::make_shared<Box>();
  root->AddChild(under);
  root->AddChild(over);
  EXPECT_EQ(root->HitTest({5, 5}, VDrawSpec(), nullptr), over);
  over->SetVisible(false);
  EXPECT_EQ(root->HitTest({5, 5}, VDrawSpec(), nullptr), under);
  EXPECT_FALSE(root->HitTest({50, 5}, VDrawSpec(), nullptr));
}

TEST_F(SceneNodeTest, SpiderStopsWhenItAnswersFalse) {
  struct Counter : VSceneSpider {
    std::vector<std::string> seen;
    bool Visit(const std::shared_ptr<VSceneNode>& node) override {
      seen.push_back(node->GetName());
      return seen.size() < 2;
    }
  } spider;
  auto root = Node("root");
  for (const char* n : {"a", "b", "c"}) root->AddChild(Node(n));
  root->GetChildren().back()->AddChild(Node("d"));
  root->ForEachDescendant(spider);
  EXPECT_EQ(spider.seen, (std::vector<std::string>{"a", "b"}));
}

// A node whose hook attaches it to its parent again as soon as it is
// detached, or detaches it as soon as it is attached.
class HookedNode : public V2DNode {
 public:
  std::weak_ptr<VSceneNode> home;
  std::weak_ptr<VSceneNode> emptied;
  bool leaveAtOnce = false;
  void OnParentChanged(const NodePtr& newParent) override {
    const NodePtr self = shared_from_this();
    if (!newParent) {
      if (const NodePtr parent = emptied.lock()) parent->RemoveAllChildren();
      if (const NodePtr parent = home.lock()) parent->AddChild(self);
    } else if (leaveAtOnce) {
      leaveAtOnce = false;
      newParent->RemoveChild(self);
    }
  }
};

// Detaching takes the child's own place out of its parent's list, also
// when hooks attach it again or detach it before it is listed, and the
// lists of children keep matching the parents the children name.
TEST_F(SceneNodeTest, DetachingKeepsTheListOfChildrenTrueWhateverTheHooksDo) {
  auto root = std::make_shared<V2DNode>();
  std::vector<std::shared_ptr<V2DNode>> row;
  for (int i = 0; i < 5; ++i) {
    row.push_back(std::make_shared<V2DNode>());
    root->AddChild(row.back());
  }
  auto back = std::make_shared<HookedNode>();
  back->home = root;
  root->AddChild(back);
  // Removed last to first, with a resort between: each goes from its place.
  root->MarkResort();
  root->ResortChildren();
  EXPECT_TRUE(root->RemoveChild(row[4]));
  EXPECT_TRUE(root->RemoveChild(row[2]));
  EXPECT_FALSE(root->RemoveChild(row[2]));
  EXPECT_EQ(std::vector<VSceneNode::NodePtr>(root->GetChildren().begin(), root->GetChildren().end()),
            (std::vector<VSceneNode::NodePtr>{row[0], row[1], row[3], back}));
  // Its hook attaches it again as it is detached: it is listed once, last.
  EXPECT_TRUE(root->RemoveChild(back));
  EXPECT_EQ(back->GetParent(), root);
  EXPECT_EQ(std::count(root->GetChildren().begin(), root->GetChildren().end(), back), 1);
  EXPECT_EQ(root->GetChildren().back(), back);
  back->home.reset();
  EXPECT_TRUE(root->RemoveChild(back));
  EXPECT_EQ(std::count(root->GetChildren().begin(), root->GetChildren().end(), back), 0);
  // Its hook detaches it as it is attached: it is never listed.
  back->leaveAtOnce = true;
  root->AddChild(back);
  EXPECT_FALSE(back->GetParent());
  EXPECT_EQ(root->GetChildren().size(), 3u);
  // Its hook detaches all its parent's children as it is detached.
  back->emptied = root;
  root->AddChild(back);
  EXPECT_TRUE(root->RemoveChild(back));
  EXPECT_TRUE(root->GetChildren().empty());
  back->emptied.reset();
  // Detached all at once, then attached elsewhere and removed from there.
  root->RemoveAllChildren();
  auto other = std::make_shared<V2DNode>();
  other->AddChild(row[1]);
  EXPECT_TRUE(other->RemoveChild(row[1]));
  EXPECT_TRUE(other->GetChildren().empty());
}

TEST(V2DNodeTest, AbsolutePositionAndTintDepth) {
  auto parent = std::make_shared<V2DNode>();
  parent->SetMatrix(100, 50, 1, 1, std::numbers::pi_v<float> / 2);
  auto child = std::make_shared<V2DNode>();
  child->SetPositionXY(10, 0);
  auto grandchild = std::make_shared<V2DNode>();
  parent->AddChild(child);
  child->AddChild(grandchild);
  EXPECT_NEAR(child->GetAbsPosition().x, 100.0f, 1e-4);
  EXPECT_NEAR(child->GetAbsPosition().y, 60.0f, 1e-4);

  parent->SetAlpha(0.5f);
  parent->SetTint(1, 0, 0, 1);
  EXPECT_EQ(parent->GetTint(), (VTint{1, 0, 0, 0.5f}));
  EXPECT_EQ(child->GetTint().g, 0.0f);
  EXPECT_EQ(grandchild->GetTint().g, 1.0f);
  parent->SetTint(0, 0, 1, -1);
  EXPECT_EQ(grandchild->GetTint().b, 1.0f);
  EXPECT_EQ(grandchild->GetTint().r, 0.0f);
  EXPECT_EQ(V2DNode::CastFrom(child), child);
  EXPECT_FALSE(V2DNode::CastFrom(VSceneNode::CreateFromFactory(&VSceneNode::Create)));
}

// A node is of its own class's kind and of every base class's kind, the
// root class included, and of no other.
TEST_F(SceneNodeTest, KindTestsAnswerForTheClassAndItsBases) {
  const VSceneNode::NodePtr plain = VSceneNode::CreateFromFactory(&VSceneNode::Create);
  const VSceneNode::NodePtr flat = VSceneNode::CreateFromFactory(&V2DNode::Create);
  const struct {
    const char* name;
    const VSceneNode::NodePtr& node;
    base::TypeToken token;
    bool expected;
  } cases[] = {
      {"plain node, its own kind", plain, VSceneNode::TypeId(), true},
      {"plain node, a derived kind", plain, V2DNode::TypeId(), false},
      {"2-D node, its own kind", flat, V2DNode::TypeId(), true},
      {"2-D node, its base's kind", flat, VSceneNode::TypeId(), true},
      {"no token", plain, base::TypeToken(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.node->IsKindOf(c.token), c.expected) << c.name;

  auto parent = Node("parent");
  auto child = Node("child");
  parent->AddChild(child);
  EXPECT_EQ(child->FindParentOfKind(VSceneNode::TypeId(), ""), parent);
}

TEST_F(SceneNodeTest, SpiderVisitsChildrenBeforeTheirSubtrees) {
  struct Recorder : VSceneSpider {
    std::vector<std::string> seen;
    std::string stopAt;
    bool Visit(const std::shared_ptr<VSceneNode>& node) override {
      seen.push_back(node->GetName());
      return node->GetName() != stopAt;
    }
  };
  // root - a - a1 - a11
  //      |    - a2
  //      - b - b1
  //      - c - c1
  auto root = Node("root");
  std::map<std::string, std::shared_ptr<VSceneNode>> nodes;
  for (const char* n : {"a", "b", "c", "a1", "a2", "b1", "c1", "a11"}) nodes[n] = Node(n);
  for (const char* n : {"a", "b", "c"}) root->AddChild(nodes[n]);
  nodes["a"]->AddChild(nodes["a1"]);
  nodes["a"]->AddChild(nodes["a2"]);
  nodes["b"]->AddChild(nodes["b1"]);
  nodes["c"]->AddChild(nodes["c1"]);
  nodes["a1"]->AddChild(nodes["a11"]);
  const struct {
    std::string stopAt;
    int depth;
    std::vector<std::string> seen;
  } cases[] = {
      {"", -1, {"a", "b", "c", "a1", "a2", "a11", "b1", "c1"}},
      {"", 0, {"a", "b", "c"}},
      {"", 1, {"a", "b", "c", "a1", "a2", "b1", "c1"}},
      // A false answer ends the walk of that node's children only.
      {"b", -1, {"a", "b"}},
      {"a1", -1, {"a", "b", "c", "a1", "b1", "c1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stopAt + " " + std::to_string(c.depth));
    Recorder spider;
    spider.stopAt = c.stopAt;
    root->ForEachDescendant(spider, c.depth);
    EXPECT_EQ(spider.seen, c.seen);
  }
}

}  // namespace
