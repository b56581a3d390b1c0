/*
 * Pins down the transform, tint and drawing rules of plain 3-D nodes. Expected points are worked
 * out with row vectors, so a node's own transform applies first and its parent's after it.
 * Operations called from C++, from a description and from Lua are checked by transforming a point
 * or reading the position. The drawing test uses a node class that logs its name and keeps the
 * state it was handed, which exposes both order and combination.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/v3d_node.h"
#include "nodes3d_fixture.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::shared_ptr<V3DNode> Make3D() { return std::static_pointer_cast<V3DNode>(VSceneNode::CreateFromFactory(&V3DNode::Create)); }

// Compares with a tolerance because sines and cosines of kPi fractions are not exact in float.
void ExpectPoint(const TVec3& actual, const TVec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A 3-D node that records what it draws and sorts by a key of its own.
class Drawn3D : public V3DNode {
 public:
  Drawn3D(std::string name, float key, std::vector<std::string>& log) : mName(std::move(name)), mKey(key), mLog(log) {}
  // Returns a key chosen by the test, so that attachment order and key order can be made to
  // disagree.
  float GetSortKey() const override { return mKey; }
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    if (!event.Is(SceneEventType::kDraw)) return;
    mLog.push_back(mName);
    // Kept for checking after the draw; the state holds the node's transform and tint already
    // combined with its parent's.
    lastState = state;
  }
  VDrawSpec lastState;

 private:
  std::string mName;
  float mKey;
  std::vector<std::string>& mLog;
};

using V3DNodeTest = Nodes3DTest;

TEST_F(V3DNodeTest, OperationsActAfterTheTransformAboutTheParentOrigin) {
  auto node = Make3D();
  node->SetPosition(1, 0, 0);
  // The quarter turn is appended after the translation, so it carries the position along: {1, 0,
  // 0} becomes {0, 0, -1}.
  node->RotateY(kPi / 2);
  ExpectPoint(node->GetPosition(), {0, 0, -1});  // the position swings round the parent's origin
  node->SetPosition(3, 0, 0);
  // SetPosition replaces the translation alone. The point is turned to {0, 0, -1} and then shifted
  // by 3 along x.
  ExpectPoint(TMatrix4::TransformPoint({1, 0, 0}, node->DrawSpec().transform), {3, 0, -1});  // the turn stays
  node->Identity();
  ExpectPoint(node->GetPosition(), {0, 0, 0});
  EXPECT_EQ(node->GetSpaceMask(), SceneSpace::k3D);
  EXPECT_TRUE(node->IsKindOf(V3DNode::TypeId()));
  EXPECT_FALSE(node->IsKindOf(VLightNode::TypeId()));
}

TEST_F(V3DNodeTest, DescriptionScalesTurnsThenPlaces) {
  auto node = Make3D();
  node->ReadDescription(*Table("{scale = {2, 2, 2}, rotation = {0, math.pi / 2, 0}, x = 5, alpha = 0.25}"));
  ExpectPoint(node->GetPosition(), {5, 0, 0});  // the scale does not scale the position
  // The point {1, 0, 0} is scaled to {2, 0, 0}, turned to {0, 0, -2} and placed at {5, 0, -2}.
  ExpectPoint(TMatrix4::TransformPoint({1, 0, 0}, node->DrawSpec().transform), {5, 0, -2});
  EXPECT_FLOAT_EQ(node->GetAlpha(), 0.25f);

  // "rotation" {a, b, c} turns about z first, then x, then y.
  auto turned = Make3D();
  turned->ReadDescription(*Table("{rotation = {0.3, 0.5, 0.7}}"));
  TMatrix4 expected;
  // The three calls must stay in this order, since rotations about different axes do not commute.
  expected.RotateZ(0.7f);
  expected.RotateX(0.3f);
  expected.RotateY(0.5f);
  EXPECT_TRUE(TMatrix4::IsEqual(turned->DrawSpec().transform, expected));

  // Bad values fall back instead of poisoning the transform.
  auto bad = Make3D();
  bad->ReadDescription(*Table("{scale = {0/0, 'x'}, x = 1/0, y = 2, alpha = 0/0}"));
  ExpectPoint(bad->GetPosition(), {0, 2, 0});
  // The expected matrix is a pure translation, so the NaN, the string and the missing third scale
  // component all have to fall back to 1, whereas the infinite x falls back to 0.
  EXPECT_TRUE(TMatrix4::IsEqual(bad->DrawSpec().transform, [] { TMatrix4 m; m.Translate(0, 2, 0); return m; }()));
  EXPECT_FLOAT_EQ(bad->GetAlpha(), 1.0f);
}

TEST_F(V3DNodeTest, LuaMethodsReadMissingAndBadArgumentsAsZero) {
  auto node = Make3D();
  Publish(*node, "n");
  // The first call moves to {1, 2, 0} and the second adds nothing, as 5 is not a table.
  // SetPosition then keeps x = 1 and reads the NaN y and the absent z as 0.
  ASSERT_EQ(Eval("n.Translate({1, 2}); n.Translate(5); n.SetPosition(n.GetPosition().x, 0/0)"), "");
  ExpectPoint(node->GetPosition(), {1, 0, 0});
  ASSERT_EQ(Eval("n.SetAlpha(0.5); t = n.GetTint(); s = t[4] .. ',' .. t.a; p = n.GetPosition(); q = p[1] .. ',' .. p.x"), "");
  EXPECT_EQ(Value("s"), "0.5,0.5");
  EXPECT_EQ(Value("q"), "1,1");
  // An axis of no length scales the whole transform by cos(angle).
  ASSERT_EQ(Eval("n.RotateAxis({0, 0, 0}, math.pi / 3)"), "");
  // The cosine of pi / 3 is 0.5, which halves the position's x from 1 as well as the matrix
  // diagonal.
  ExpectPoint(node->GetPosition(), {0.5f, 0, 0});
  EXPECT_NEAR(node->DrawSpec().transform.m[0][0], 0.5f, 1e-6f);
  // Zero angles, and the missing one in RotateX, leave the scale untouched, so the y factor is
  // still 3.
  ASSERT_EQ(Eval("n.Identity(); n.Scale(2, 3, 4); n.RotateYPR(0, 0, 0); n.RotateX(); n.SetTint('red')"), "");
  EXPECT_FLOAT_EQ(node->DrawSpec().transform.m[1][1], 3.0f);
  EXPECT_EQ(node->GetTint(), (VTint{0, 0, 0, 0.5f}));  // a non-table colour is black; the alpha stays
}

TEST_F(V3DNodeTest, TintReachesThreeDNodesDownToTheDepth) {
  auto root = Make3D();
  auto child = Make3D();
  auto grandchild = Make3D();
  auto light = VSceneNode::CreateFromFactory(&VLightNode::Create);
  auto belowLight = Make3D();
  root->AddChild(child);
  child->AddChild(grandchild);
  root->AddChild(light);
  light->AddChild(belowLight);
  ASSERT_EQ(root->GetChildren().size(), 2u);
  // The alpha of 0.2 is there to be ignored: SetTint passes on the colour, and the nodes keep
  // their own alpha of 1.
  const VTint red{1, 0, 0, 0.2f};
  // The second argument limits the walk: 0 tints this node alone, 1 includes its children and -1
  // goes down without a limit.
  root->SetTint(red, 0);
  EXPECT_EQ(root->GetTint(), (VTint{1, 0, 0, 1}));
  EXPECT_EQ(child->GetTint(), VTint());
  root->SetTint(red, 1);
  EXPECT_EQ(child->GetTint(), (VTint{1, 0, 0, 1}));
  EXPECT_EQ(grandchild->GetTint(), VTint());
  root->SetTint(red, -1);
  EXPECT_EQ(grandchild->GetTint(), (VTint{1, 0, 0, 1}));
  EXPECT_EQ(belowLight->GetTint(), VTint());  // light nodes stop the walk
}

TEST_F(V3DNodeTest, DrawsChildrenInAttachmentOrderWithTheCombinedState) {
  std::vector<std::string> log;
  auto root = std::make_shared<Drawn3D>("root", 0, log);
  // Its key is higher than the next node's, so sorting by key would reverse the two and fail the
  // order check below.
  auto late = std::make_shared<Drawn3D>("first-attached", 5, log);
  auto early = std::make_shared<Drawn3D>("second-attached", -5, log);
  auto hidden = std::make_shared<Drawn3D>("hidden", 0, log);
  root->AddChild(late);
  root->AddChild(early);
  root->AddChild(hidden);
  hidden->SetVisible(false);
  late->SetRendering(false, false);  // the render flags are not consulted
  root->SetPosition(10, 0, 0);
  root->SetTint({0.5f, 1, 1, 1}, 0);
  late->SetPosition(0, 1, 0);
  VDrawSpec parent;
  parent.transform.Translate(0, 0, 100);
  root->HandleEvent(VSceneEvent(SceneEventType::kDraw), parent, true);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "first-attached", "second-attached"}));
  // The child's offset, the root's and the given state's add up: {0, 1, 0} + {10, 0, 0} + {0, 0,
  // 100}.
  ExpectPoint(TMatrix4::TransformPoint({}, late->lastState.transform), {10, 1, 100});
  // The child's own tint is white, so the red of 0.5 comes from the root.
  EXPECT_FLOAT_EQ(late->lastState.tint.r, 0.5f);
}

}  // namespace
