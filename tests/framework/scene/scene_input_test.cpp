#include "framework/scene/manager/scene_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/scene/nodes/v2d_node.h"

namespace {

using Log = std::vector<std::string>;

// A rectangle that answers hit tests inside itself (children first) and logs
// "name:code/flags" for every event it receives.
class InputBox : public V2DNode {
 public:
  InputBox(std::string name, TRect rect, Log& log) : mRect(rect), mLog(log) { SetName(name); }

  NodePtr HitTest(VScenePoint p, const VDrawSpec& parentState, VDrawSpec* hitState) override {
    // Like a sprite: children are asked under this node's combined state, and
    // the answering node leaves its parents' transform in hitState.
    if (NodePtr child = VSceneNode::HitTest(p, DrawSpec().Combine(parentState), hitState)) return child;
    const bool inside = p.x >= mRect.left && p.x < mRect.right && p.y >= mRect.top && p.y < mRect.bottom;
    if (!inside) return {};
    if (hitState != nullptr) *hitState = parentState;
    return SelfPtr();
  }
  void OnEvent(const VSceneEvent& e, const VDrawSpec& state) override {
    lastState = state;
    mLog.push_back(GetName() + ":" + std::to_string(e.type) + "/" + std::to_string(e.flags));
    if (onEvent) onEvent(e);
  }

  std::function<void(const VSceneEvent&)> onEvent;
  VDrawSpec lastState;

 private:
  TRect mRect;
  Log& mLog;
};

class Layers : public ISceneInputLayers {
 public:
  std::shared_ptr<VSceneNode> GetOverlayRoot() override { return overlay; }
  std::shared_ptr<VSceneNode> GetTopModalRoot() override { return top; }
  std::shared_ptr<VSceneNode> GetTopModalFocus() override { return topFocus; }
  std::shared_ptr<VSceneNode> overlay, top, topFocus;
};

class SceneInputTest : public ::testing::Test {
 protected:
  SceneInputTest() {
    layers.top = std::make_shared<V2DNode>();
    container = Add(layers.top, "box", {0, 0, 100, 100});
    inner = Add(container, "inner", {50, 50, 60, 60});
    other = Add(layers.top, "other", {200, 0, 300, 100});
  }
  std::shared_ptr<InputBox> Add(const std::shared_ptr<VSceneNode>& parent, const std::string& name,
                                TRect r) {
    auto box = std::make_shared<InputBox>(name, r, log);
    parent->AddChild(box);
    return box;
  }

  static constexpr MouseButton kLeft = MouseButton::kLeftButton;
  static constexpr MouseButton kRight = MouseButton::kRightButton;
  static constexpr MouseButton kMiddle = MouseButton::kMiddleButton;

  Log log;
  Layers layers;
  VSceneInput input{layers};
  std::shared_ptr<InputBox> container, inner, other;
};

TEST_F(SceneInputTest, PressWithoutMovePicksThenPresses) {
  EXPECT_TRUE(input.OnMouseDown({10, 10}, kLeft));
  EXPECT_EQ(log, (Log{"box:5/0", "box:2/0", "box:1/1"}));
  EXPECT_EQ(input.GetPressedNode(), container);

  log.clear();
  EXPECT_TRUE(input.OnMouseUp({10, 10}, kLeft));
  EXPECT_EQ(log, (Log{"box:3/1", "box:4/1"}));
  EXPECT_FALSE(input.GetPressedNode());

  log.clear();
  input.ClearOverNode(false);
  EXPECT_FALSE(input.OnMouseDown({150, 10}, kLeft));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(input.GetPressedNode());
}

// A press goes to what is under the pointer now, not to the node the last
// move found there: that one may have left the tree since, with the pointer
// still where it was.
TEST_F(SceneInputTest, APressWithoutAMoveGoesToWhatIsUnderThePointerNow) {
  input.OnMouseMove({55, 55});
  EXPECT_EQ(input.GetOverNode(), inner);
  container->RemoveChild(inner);  // kept alive by the test
  log.clear();
  EXPECT_TRUE(input.OnMouseDown({55, 55}, kLeft));
  EXPECT_EQ(input.GetPressedNode(), container);
  EXPECT_EQ(log, (Log{"inner:6/0", "box:5/0", "box:2/0", "box:1/1"}));
  log.clear();
  input.OnMouseUp({55, 55}, kLeft);
  EXPECT_EQ(log, (Log{"box:3/1", "box:4/1"}));

  // Nothing there any more: the old node is left and no node is pressed.
  layers.top->RemoveChild(container);
  log.clear();
  EXPECT_FALSE(input.OnMouseDown({55, 55}, kLeft));
  EXPECT_EQ(log, (Log{"box:6/0"}));
  EXPECT_FALSE(input.GetOverNode());
  EXPECT_FALSE(input.GetPressedNode());
}

TEST_F(SceneInputTest, DragOffOrReleaseOverAChildGivesNoClick) {
  input.OnMouseMove({10, 10});
  input.OnMouseDown({10, 10}, kLeft);
  input.OnMouseDown({10, 10}, kMiddle);
  log.clear();
  input.OnMouseMove({250, 10});  // over another node: it gets nothing
  input.OnMouseUp({250, 10}, kMiddle);
  EXPECT_EQ(log, (Log{"box:7/5", "box:3/4"}));

  log.clear();
  input.OnMouseDown({10, 10}, kLeft);
  input.OnMouseUp({55, 55}, kLeft);  // the release point hits the child
  EXPECT_EQ(log, (Log{"box:1/1", "box:3/1"}));

  // The next move re-picks.
  log.clear();
  input.OnMouseMove({250, 10});
  EXPECT_EQ(log, (Log{"box:6/0", "other:5/0", "other:2/0"}));
  log.clear();
  input.OnMouseMove({251, 11});
  EXPECT_EQ(log, (Log{"other:2/0"}));
}

TEST_F(SceneInputTest, SecondButtonReleasesOnce) {
  input.OnMouseMove({10, 10});
  input.OnMouseDown({10, 10}, kLeft);
  input.OnMouseDown({10, 10}, kRight);
  log.clear();
  EXPECT_TRUE(input.OnMouseUp({10, 10}, kLeft));
  EXPECT_FALSE(input.OnExtraMouseMessage({10, 10}, static_cast<int32_t>(ExtraMouseCode::kRightUp)));
  EXPECT_EQ(log, (Log{"box:3/1", "box:4/1"}));
  EXPECT_EQ(input.HeldButtons(), 0u);
}

TEST_F(SceneInputTest, OverlayWinsAndPickingOffStopsMouseButNotKeys) {
  layers.overlay = std::make_shared<V2DNode>();
  auto popup = Add(layers.overlay, "popup", {0, 0, 20, 20});
  input.OnMouseMove({5, 5});
  EXPECT_EQ(input.GetOverNode(), popup);
  input.OnMouseDown({5, 5}, kLeft);
  input.SetFocusNode(other);
  log.clear();
  input.SetPicking(false);
  EXPECT_EQ(log, (Log{"popup:6/0", "popup:3/0"}));
  log.clear();
  EXPECT_FALSE(input.OnMouseMove({5, 5}));
  EXPECT_FALSE(input.OnMouseDown({5, 5}, kLeft));
  EXPECT_TRUE(input.OnChar('a'));
  EXPECT_EQ(log, (Log{"other:53/0"}));
}

TEST_F(SceneInputTest, KeysGoToFocusAndEnterClicksTheTopModalFocus) {
  EXPECT_FALSE(input.OnKeyDown(VSceneInput::kEnterKey, 0));
  input.SetFocusNode(other);
  input.SetFocusNode(other);
  EXPECT_EQ(log, (Log{"other:54/0", "other:55/0", "other:54/0"}));
  log.clear();
  layers.topFocus = inner;
  EXPECT_TRUE(input.OnKeyDown(VSceneInput::kEnterKey, 1));
  EXPECT_EQ(log, (Log{"other:51/1", "inner:4/0"}));

  int32_t key = 0;
  other->onEvent = [&](const VSceneEvent& e) { key = e.key; };
  input.OnKeyUp(200);
  EXPECT_EQ(key, -56);
}

TEST_F(SceneInputTest, ClearingWithoutNoticeStillForgetsThePosition) {
  input.OnMouseMove({10, 10});
  input.OnMouseDown({10, 10}, kLeft);
  int32_t x = 0;
  container->onEvent = [&](const VSceneEvent& e) { x = e.x; };
  log.clear();
  input.ClearOverNode(false);
  input.ClearDownNode(true);
  EXPECT_EQ(log, (Log{"box:3/0"}));
  EXPECT_EQ(x, VSceneInput::kNoPosition);
}

TEST_F(SceneInputTest, NodesDestroyedOrDetachedInTheirHandlersAreDroppedSafely) {
  // The pressed node removes itself from the tree and drops its last owner
  // on the press; the release finds no node.
  container->onEvent = [&](const VSceneEvent& e) {
    if (e.Is(SceneEventType::kMouseDown)) {
      layers.top->RemoveChild(container);
      container.reset();
    }
  };
  EXPECT_TRUE(input.OnMouseDown({10, 10}, kLeft));
  EXPECT_FALSE(input.OnMouseUp({10, 10}, kLeft));
  EXPECT_FALSE(input.GetOverNode());
  // A wheel step with no node sends nothing.
  EXPECT_FALSE(input.OnExtraMouseMessage({0, 0}, static_cast<int32_t>(ExtraMouseCode::kWheelForwards)));
  // A handler that clears the input from inside a release.
  other->onEvent = [&](const VSceneEvent& e) {
    if (e.Is(SceneEventType::kMouseUp)) {
      input.ClearOverNode(true);
      input.ClearDownNode(true);
    }
  };
  input.OnMouseDown({250, 10}, kLeft);
  log.clear();
  EXPECT_TRUE(input.OnMouseUp({250, 10}, kLeft));
  EXPECT_EQ(log, (Log{"other:3/1", "other:6/0", "other:4/1"}));
}

TEST_F(SceneInputTest, MouseEventsCarryTheNodesAbsoluteTransformOthersIdentity) {
  container->SetPositionXY(100, 0);
  inner->SetPositionXY(5, 7);
  // Hit areas do not move with the transform in this fixture: press inside.
  input.OnMouseDown({55, 55}, kLeft);
  EXPECT_EQ(input.GetPressedNode(), inner);
  EXPECT_EQ(inner->lastState.transform.m[3][0], 105.0f);
  EXPECT_EQ(inner->lastState.transform.m[3][1], 7.0f);
  input.OnMouseMove({300, 300});  // a drag starts from the parent transform
  EXPECT_EQ(inner->lastState.transform.m[3][0], 105.0f);
  input.SetFocusNode(inner);
  EXPECT_EQ(inner->lastState.transform.m[3][0], 0.0f);
}

TEST_F(SceneInputTest, PlatformEventsAndTimedUpdatesReachTheNodes) {
  auto event = [](PlatformEventType type, int32_t code, int16_t x, int16_t y, uint32_t data = 0) {
    TPlatformEvent e;
    e.type = type;
    e.code = code;
    e.x = x;
    e.y = y;
    e.data = data;
    return e;
  };
  EXPECT_FALSE(input.OnHover(10));
  input.HandleInputEvent(event(PlatformEventType::kMouseMove, 0, 10, 10));
  EXPECT_TRUE(input.OnHover(10));
  EXPECT_TRUE(input.OnHover(15));
  input.HandleInputEvent(event(PlatformEventType::kLeftButtonDown, 0, 10, 10));
  input.HandleInputEvent(event(static_cast<PlatformEventType>(6), 1, 10, 10));  // right down
  EXPECT_TRUE(input.OnDownTick(20));
  log.clear();
  input.HandleInputEvent(event(static_cast<PlatformEventType>(6), 6, 10, 10));  // wheel forwards
  input.HandleInputEvent(event(PlatformEventType::kLeftButtonUp, 0, 10, 10));
  input.HandleInputEvent(event(PlatformEventType::kMouseLeave, 0, 0, 0));
  EXPECT_EQ(log, (Log{"box:11/0", "box:3/1", "box:4/1", "box:6/0"}));
  EXPECT_FALSE(input.HandleInputEvent(event(PlatformEventType::kTick, 0, 0, 0)));

  // Characters of both modes reach the focus: a Latin-1 one as its byte
  // either way, one beyond as its code point.
  std::vector<int32_t> keys;
  other->onEvent = [&](const VSceneEvent& e) {
    if (e.Is(SceneEventType::kKeyChar)) keys.push_back(e.key);
  };
  input.SetFocusNode(other);
  input.HandleInputEvent(event(PlatformEventType::kCharacter, 0xE9, 0, 0));
  input.HandleInputEvent(event(PlatformEventType::kUnicodeChar, 0xE9, 0, 0));
  input.HandleInputEvent(event(PlatformEventType::kUnicodeChar, 0x142, 0, 0));
  EXPECT_EQ(keys, (std::vector<int32_t>{-23, -23, 0x142}));
}

TEST_F(SceneInputTest, HoverAndDownTimesAccumulateUntilReset) {
  std::vector<uint32_t> flags;
  container->onEvent = [&](const VSceneEvent& e) {
    if (e.Is(SceneEventType::kMouseHover) || e.Is(SceneEventType::kMouseDownTick)) flags.push_back(e.flags);
  };
  input.OnMouseMove({10, 10});
  input.OnHover(10);
  input.OnHover(15);
  input.OnMouseDown({10, 10}, kLeft);
  input.OnDownTick(20);
  input.OnDownTick(5);
  input.OnMouseUp({10, 10}, kLeft);
  input.OnMouseDown({10, 10}, kLeft);
  input.OnDownTick(7);
  EXPECT_EQ(flags, (std::vector<uint32_t>{10, 25, 20, 25, 7}));
}

}  // namespace
