// The scene window's pass, lights, hit testing and children.
#include <gtest/gtest.h>

#include <memory>

#include "framework/scene/3d/camera.h"
#include "framework/scene/3d/light_node.h"
#include "framework/scene/3d/v3d_node.h"
#include "framework/scene/nodes/v2d_node.h"
#include "framework/scene/window/scene_window.h"
#include "recording_scene_renderer.h"

namespace {

// A node in both spaces that notes its drawing events in the renderer's log
// (with "!" when the event carries no renderer) and the state it was given.
class NotingNode : public VSceneNode {
 public:
  explicit NotingNode(std::string name) : mName(std::move(name)) {}
  SceneSpace GetSpaceMask() const override { return SceneSpace::kBoth; }
  std::string GetName() const override { return mName; }
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    if (!event.IsDrawing()) return;
    seen = state;
    if (event.renderer == nullptr) {
      ++withoutRenderer;
      return;
    }
    static_cast<RecordingSceneRenderer*>(event.renderer)->Note("draw:" + mName);
  }
  VDrawSpec seen;
  int withoutRenderer = 0;

 private:
  std::string mName;
};

std::shared_ptr<VSceneWindow> MakeWindow(SceneWindowMode mode, TRect rect) {
  auto window = std::make_shared<VSceneWindow>(mode);
  window->SetWindowPos(rect.left, rect.top);
  window->SetWindowSize(rect.Width(), rect.Height());
  return window;
}

// Each mode takes its route: mode 1 a 2-D block, the others a 3-D block with
// the camera and depth settings; a flat background comes before the 3-D
// block, and as the window's own first drawing in the 2-D block.
TEST(SceneWindowPass, EachModeTakesItsRoute) {
  struct Case {
    SceneWindowMode mode;
    bool background;
    const char* log;
  } cases[] = {
      {SceneWindowMode::k2D, false, "ambient viewport:4,6,24,16 2d draw:child /2d pop"},
      {SceneWindowMode::k2D, true, "ambient viewport:4,6,24,16 2d quad draw:child /2d pop"},
      {SceneWindowMode::kBoth, false, "ambient viewport:4,6,24,16 3d camera depth:1 draw:child /3d pop"},
      {SceneWindowMode::k3D, true, "ambient viewport:4,6,24,16 fill 3d camera depth:1 draw:child /3d pop"},
  };
  for (const Case& c : cases) {
    auto window = MakeWindow(c.mode, {4, 6, 24, 16});
    if (c.background) window->SetBgColor({0.5f, 0.0f, 0.0f, 1.0f});
    auto child = std::make_shared<NotingNode>("child");
    window->AddChild(child);
    RecordingSceneRenderer renderer;
    window->RenderPass(renderer);
    EXPECT_EQ(renderer.Log(), c.log);
    EXPECT_EQ(child->withoutRenderer, 0) << "traversal events carry the renderer";
    if (c.background && c.mode == SceneWindowMode::k3D) {
      EXPECT_EQ(renderer.fills.front(), TRect(0, 0, 20, 10));
    }
    if (c.background && c.mode == SceneWindowMode::k2D) {
      // The local rectangle, not moved by the window's position.
      EXPECT_FLOAT_EQ(renderer.quads.front().screenVertices[3].x, 20.0f);
      EXPECT_FLOAT_EQ(renderer.quads.front().screenVertices[3].y, 10.0f);
    }
  }
}

TEST(SceneWindowPass, SubtreeDrawsFromTheWindowCornerWithoutItsScaleButWithItsTint) {
  auto window = MakeWindow(SceneWindowMode::k2D, {30, 40, 130, 90});
  window->SetScale(2.0f, 3.0f, 1.0f);
  window->DrawSpec().tint = {1.0f, 0.5f, 1.0f, 0.25f};
  auto child = std::make_shared<NotingNode>("child");
  window->AddChild(child);
  RecordingSceneRenderer renderer;
  window->RenderPass(renderer);
  EXPECT_EQ(child->seen.transform.m[0][0], 1.0f);
  EXPECT_EQ(child->seen.transform.m[1][1], 1.0f);
  EXPECT_EQ(child->seen.transform.m[3][0], 0.0f);
  EXPECT_EQ(child->seen.tint, (VTint{1.0f, 0.5f, 1.0f, 0.25f}));
  // The window's scale does reach hit testing: see below.
}

TEST(SceneWindowPass, CameraProjectionAndAmbientReachTheRenderer) {
  auto window = MakeWindow(SceneWindowMode::k3D, {0, 0, 100, 100});
  window->SetProjection(1.0f, 50.0f, 0.5f);
  window->SetAmbientLight({0.25f, 0.5f, 0.75f, 1.0f});
  window->SetZBuffer(false);
  window->GetCamera()->SetLookAt({0, 0, -10}, {0, 0, 1}, {0, 1, 0});
  RecordingSceneRenderer renderer;
  window->RenderPass(renderer);
  EXPECT_EQ(renderer.Log(), "ambient viewport:0,0,100,100 3d camera depth:0 /3d pop");
  EXPECT_FLOAT_EQ(renderer.view.m[3][2], 10.0f);
  EXPECT_EQ(renderer.projection, TVec3(1.0f, 50.0f, 0.5f));
  EXPECT_FLOAT_EQ(renderer.ambient.b, 0.75f);
}

// Light nodes switch their lights through the window's renderer while their
// subtree is drawn, nested ones on consecutive indices, and leave none on.
TEST(SceneWindowPass, LightNodesSwitchTheirLightsAroundTheirSubtree) {
  auto window = MakeWindow(SceneWindowMode::k3D, {0, 0, 10, 10});
  auto outer = VSceneNode::CreateFromFactory(&VLightNode::Create);
  auto inner = VSceneNode::CreateFromFactory(&VLightNode::Create);
  window->AddChild(outer);
  outer->AddChild(inner);
  inner->AddChild(std::make_shared<NotingNode>("lit"));
  window->AddChild(std::make_shared<NotingNode>("after"));
  RecordingSceneRenderer renderer;
  window->RenderPass(renderer);
  EXPECT_EQ(renderer.Log(),
            "ambient viewport:0,0,10,10 3d camera depth:1 light:1:on light:2:on draw:lit light:2:off light:1:off "
            "draw:after /3d pop");
  EXPECT_EQ(window->LightIndex(), 0);
  // Outside a pass there is no renderer to switch lights on.
  window->SetLight(1, nullptr);
  EXPECT_EQ(renderer.log.back(), "pop");
}

TEST(SceneWindowPass, WithoutScenesServicesRenderToTextureKeepsDrawingTheSubtree) {
  auto window = MakeWindow(SceneWindowMode::k2D, {0, 0, 10, 10});
  window->AddChild(std::make_shared<NotingNode>("child"));
  window->RenderToTexture(true);
  EXPECT_FALSE(window->GetRenderTexture());
  RecordingSceneRenderer renderer;
  window->RenderPass(renderer);
  EXPECT_EQ(renderer.Log(), "ambient viewport:0,0,10,10 2d draw:child /2d pop");
}

TEST(SceneWindowChildren, ModeDecidesTheSpacesAndWindowsNeverNest) {
  auto flat = MakeWindow(SceneWindowMode::k2D, {});
  auto deep = MakeWindow(SceneWindowMode::k3D, {});
  auto both = MakeWindow(SceneWindowMode::kBoth, {});
  auto node2d = VSceneNode::CreateFromFactory(&V2DNode::Create);
  auto node3d = VSceneNode::CreateFromFactory(&V3DNode::Create);
  EXPECT_TRUE(flat->CanAddChild(node2d));
  EXPECT_FALSE(flat->CanAddChild(node3d));
  EXPECT_FALSE(deep->CanAddChild(node2d));
  EXPECT_TRUE(both->CanAddChild(node2d));
  EXPECT_TRUE(both->CanAddChild(node3d));
  EXPECT_FALSE(both->CanAddChild(MakeWindow(SceneWindowMode::k2D, {})));
  EXPECT_EQ(both->GetSpaceMask(), SceneSpace::kBoth);
  // The factory's window lives in both spaces.
  auto made = VSceneWindow::CastFrom(VSceneNode::CreateFromFactory(&VSceneWindow::Create));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetMode(), SceneWindowMode::kBoth);
  EXPECT_FALSE(made->IsKindOf(V2DNode::TypeId()));

  both->AddChild(node2d);
  auto grandchild = VSceneNode::CreateFromFactory(&V2DNode::Create);
  node2d->AddChild(grandchild);
  EXPECT_EQ(grandchild->FindParentWindow(), both);
  EXPECT_EQ(both->FindParentWindow(), nullptr);
}

// A 2-D node of 20 x 20 at a position: hit where its rectangle is.
class Square : public V2DNode {
 public:
  TRect GetLocalRect() const override { return {0, 0, 20, 20}; }
  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    const VDrawSpec state = DrawSpec().Combine(parentState);
    const TVec3 a = TMatrix4::TransformPoint({0, 0, 0}, state.transform);
    const TVec3 b = TMatrix4::TransformPoint({20, 20, 0}, state.transform);
    if (p.x < a.x || p.y < a.y || p.x >= b.x || p.y >= b.y) return {};
    if (hitState) *hitState = state;
    return SelfPtr();
  }
};

TEST(SceneWindowHitTest, RectangleFlagsAndTheWindowsWholeTransform) {
  auto window = MakeWindow(SceneWindowMode::k2D, {100, 50, 300, 250});
  auto square = std::make_shared<Square>();
  square->SetPositionXY(10, 10);
  window->AddChild(square);
  const auto hit = [&](int32_t x, int32_t y) { return window->HitTest({x, y}, VDrawSpec(), nullptr); };
  // Children first, in display pixels: the square covers (110, 60) to (130, 80).
  EXPECT_EQ(hit(115, 65), square);
  EXPECT_EQ(hit(150, 150), nullptr);  // nothing there, the window itself not asked
  window->SetHitTest(true, true);
  EXPECT_EQ(hit(150, 150), window);
  EXPECT_EQ(hit(100, 50), window);  // left and top edges inside
  EXPECT_EQ(hit(300, 100), nullptr);  // right edge outside
  EXPECT_EQ(hit(99, 100), nullptr);
  window->SetHitTest(true, false);
  EXPECT_EQ(hit(115, 65), window);
  window->SetHitTest(false, false);
  EXPECT_EQ(hit(115, 65), nullptr);
  // Scaling the window scales where its children are hit (not how they draw).
  window->SetHitTest(false, true);
  window->SetScale(2.0f, 2.0f, 1.0f);
  EXPECT_EQ(hit(115, 65), nullptr);
  EXPECT_EQ(hit(135, 85), square);
  // A window without size is never hit.
  auto empty = MakeWindow(SceneWindowMode::k2D, {5, 5, 5, 5});
  empty->SetHitTest(true, true);
  EXPECT_EQ(empty->HitTest({5, 5}, VDrawSpec(), nullptr), nullptr);
}

}  // namespace
