#include "framework/widgets/controls/sprite_scrollable.h"

#include <gtest/gtest.h>

#include "../controls_fixture.h"
#include "framework/scene/sprites/sprite.h"

namespace {

// A 100 x 50 window at (160, 120) onto a 300 x 20 row, with one child that
// does not scroll. The scrollable's rectangle is -50, -25 to 50, 25; the
// row's bounds -150, -10 to 150, 10, so the content travels 200 across and
// nothing down.
class SpriteScrollableTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_EQ(Run("gChanged = 0"), "");
    Declare("SpriteScrollable{ name = 'scroll', x = 160, y = 120, w = 100, h = 50, except = { "
            "'pinned', 7, x = 'row' },"
            "  onscrollareachanged = function(s) gChanged = gChanged + 1 end,"
            "  UISprite{ name = 'row', w = 300, h = 20, UISprite{ name = 'deep', w = 4, h = 4 } },"
            "  UISprite{ name = 'pinned', w = 10, h = 10 } },");
    ASSERT_TRUE(Scroll());
    Publish(L(), "gScroll", *Scroll());
  }
  std::shared_ptr<VSpriteScrollable> Scroll() { return Find<VSpriteScrollable>("scroll"); }
  TVec2 ContainerAt() { return Scroll()->GetContainer()->GetPosition(); }
  int Changed() {
    const int seen = std::stoi(Global("gChanged"));
    EXPECT_EQ(Run("gChanged = 0"), "");
    return seen;
  }
  static VSceneNode::NodePtr Panel(const std::string& name, int32_t w, int32_t h, float x = 0.0f) {
    auto node =
        std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
    node->SetName(name);
    node->SetSize(w, h);
    node->SetPositionXY(x, 0.0f);
    return node;
  }
};

TEST_F(SpriteScrollableTest, DeclaredChildrenScrollExceptTheNamedOnes) {
  const auto container = Scroll()->GetContainer();
  EXPECT_EQ(Find<VSceneNode>("row")->GetParent(), container);
  EXPECT_EQ(Find<VSceneNode>("pinned")->GetParent(), Scroll());
  EXPECT_TRUE(Scroll()->IsClipping());
  EXPECT_EQ(Scroll()->GetContentRect(), TRect(-150, -10, 150, 10));
  EXPECT_EQ(Changed(), 1);
  // Later children: a name in the list goes beside the container, any other
  // (or none) into it.
  const auto pinned = Panel("pinned", 5, 5);
  const auto plain = Panel("", 5, 5);
  Scroll()->AddChild(pinned);
  Scroll()->AddChild(plain);
  EXPECT_EQ(pinned->GetParent(), Scroll());
  EXPECT_EQ(plain->GetParent(), container);
  EXPECT_TRUE(Scroll()->RemoveChild(pinned));
  EXPECT_FALSE(Scroll()->RemoveChild(Panel("stranger", 1, 1)));
}

TEST_F(SpriteScrollableTest, RatiosPlaceTheContentBetweenItsEdges) {
  EXPECT_EQ(
      Run("local r = gScroll.GetScrollRatios() gRatios = string.format('%.3f %.3f', r.x, r.y)"),
      "");
  EXPECT_EQ(Global("gRatios"), "0.333 2.500");
  struct Case {
    const char* call;
    float x, y;    // the container's position
    float rx, ry;  // GetScrollPosition afterwards
  } const cases[] = {
      {"gScroll.SetScrollPosition(0, 0)", 100, -15, 0, 0},
      {"gScroll.SetScrollPosition(1, 1)", -100, -15, 1, 0},
      {"gScroll.SetScrollPosition(-3, 7)", 100, -15, 0, 0},
      {"gScroll.SetHScrollPosition(0.25)", 50, -15, 0.25f, 0},
      {"gScroll.SetVScrollPosition(1)", 50, -15, 0.25f, 0},
      {"gScroll.SetScrollPosition(0.5)", 0, -15, 0.5f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.call), "");
    EXPECT_FLOAT_EQ(ContainerAt().x, c.x) << c.call;
    EXPECT_FLOAT_EQ(ContainerAt().y, c.y) << c.call;
    EXPECT_EQ(Run("local p = gScroll.GetScrollPosition() gX, gY = p.x, p.y"), "");
    EXPECT_FLOAT_EQ(std::stof(Global("gX")), c.rx) << c.call;
    EXPECT_FLOAT_EQ(std::stof(Global("gY")), c.ry) << c.call;
  }
  // A resize keeps the ratio: travel 100 from a start at 50.
  Scroll()->SetSize(200, 50);
  EXPECT_FLOAT_EQ(ContainerAt().x, 0.0f);
  EXPECT_FLOAT_EQ(Scroll()->GetScrollPosition().x, 0.5f);
}

TEST_F(SpriteScrollableTest, ContentMeasuredWhileScrolledKeepsTheViewInPlace) {
  EXPECT_EQ(Changed(), 1);
  Scroll()->SetScrollPosition(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(ContainerAt().x, -100.0f);
  // Measuring again changes nothing, wherever the container stands.
  Scroll()->UpdateScrollableArea();
  EXPECT_EQ(Scroll()->GetContentRect(), TRect(-150, -10, 150, 10));
  EXPECT_FLOAT_EQ(ContainerAt().x, -100.0f);
  EXPECT_EQ(Changed(), 0);
  // Wider content: measured at the next task pass, once for both adds.
  Scroll()->AddChild(Panel("", 500, 20));
  Scroll()->AddChild(Panel("", 10, 10, 240.0f));
  EXPECT_EQ(Changed(), 0);
  RunTasks();
  EXPECT_EQ(Changed(), 1);
  EXPECT_EQ(Scroll()->GetContentRect(), TRect(-250, -10, 250, 10));
  EXPECT_FLOAT_EQ(ContainerAt().x, -100.0f);
  EXPECT_FLOAT_EQ(Scroll()->GetScrollPosition().x, 0.75f);
  // Emptied from Lua: the pinned child and the container stay; an empty
  // content measures 0, 0, 0, 0 and sits at its start.
  EXPECT_EQ(Run("gScroll.RemoveAllChildren()"), "");
  RunTasks();
  EXPECT_EQ(Changed(), 1);
  EXPECT_TRUE(Scroll()->GetContainer()->GetChildren().empty());
  EXPECT_EQ(Find<VSceneNode>("pinned")->GetParent(), Scroll());
  EXPECT_EQ(Scroll()->GetContentRect(), TRect());
  EXPECT_EQ(Scroll()->GetScrollRatios().x, 0.0f);
  EXPECT_FLOAT_EQ(ContainerAt().x, -50.0f);
}

TEST_F(SpriteScrollableTest, AnExceptedNameDeeperDownStaysWhereItIs) {
  Declare(
      "SpriteScrollable{ name = 'other', w = 50, h = 50, except = { 'deep2' },"
      "  UISprite{ name = 'holder', w = 10, h = 10, UISprite{ name = 'deep2', w = 4, h = 4 } } },");
  EXPECT_EQ(Find<VSceneNode>("deep2")->GetParent(), Find<VSceneNode>("holder"));
}

}  // namespace
