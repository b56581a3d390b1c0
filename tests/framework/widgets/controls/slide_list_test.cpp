#include "framework/widgets/controls/slide_list.h"

#include <gtest/gtest.h>

#include "../controls_fixture.h"
#include "framework/widgets/controls/sprite_button.h"

namespace {

// Five 90 x 40 items in a 300 x 50 list at (160, 100) with three slots of
// 100 (its rectangle starts at -150), and arrow buttons beside it. The list
// writes its "onindexchanged" events into gIndex.
class SlideListTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_EQ(Run("gIndex = ''"), "");
    std::string items;
    for (int i = 0; i < 5; ++i)
      items += "UISprite{ name = 'i" + std::to_string(i) + "', w = 90, h = 40 },";
    Declare("SlideList{ name = 'list', x = 160, y = 100, w = 300, h = 50, spacing = 100, "
            "numvisible = 3,"
            "  time = 100, back_button = 'back', forward_button = 'fwd', tick_start = 300, "
            "tick_interval = 150,"
            "  onindexchanged = function(l, i) gIndex = gIndex .. i .. ' ' end, " +
            items +
            "},"
            "SpriteButton{ name = 'back', x = 0, y = 100, w = 10, h = 40, opacity = 0 },"
            "SpriteButton{ name = 'fwd', x = 315, y = 100, w = 10, h = 40, opacity = 0 },");
    ASSERT_TRUE(List());
    Publish(L(), "gList", *List());
    controller->PushToLua(L());
    lua_setglobal(L(), "scene");
    RunTasks();
  }
  std::shared_ptr<VSlideList> List() { return Find<VSlideList>("list"); }
  std::shared_ptr<V2DNode> Item(int i) { return Find<V2DNode>("i" + std::to_string(i)); }
  std::string Indexes() {
    const std::string seen = Global("gIndex");
    EXPECT_EQ(Run("gIndex = ''"), "");
    return seen;
  }
  // Which items show, as a string of 0 and 1.
  std::string Shown() {
    std::string out;
    for (int i = 0; i < 5; ++i) out += Item(i)->IsVisible() ? '1' : '0';
    return out;
  }
  void Frame(uint32_t ms) {
    Step(ms);
    tasks.Run(TTaskPass::kBeforeDraw);
  }
};

TEST_F(SlideListTest, TheTopIndexStaysWithinTheItemsThatFillTheSlots) {
  EXPECT_EQ(Shown(), "11100");
  EXPECT_EQ(List()->GetNumActive(), 5);
  EXPECT_EQ(Run("gFields = tostring(gList.spacing) .. ' ' .. gList.numvisible .. ' ' .. "
                "tostring(gList.horizontal)"),
            "");
  EXPECT_EQ(Global("gFields"), "100 3 true");
  struct Case {
    const char* call;
    int32_t top;
    const char* shown;
    bool back, forward;
  } const cases[] = {
      {"gList.ScrollToIndex(9)", 2, "00111", true, false},
      {"gList.ScrollForward()", 2, "00111", true, false},
      {"gList.ScrollToIndex(-4)", 0, "11100", false, true},
      {"gList.ScrollBack()", 0, "11100", false, true},
      {"gList.ScrollToChild('i1')", 1, "01110", true, true},
      {"gList.ScrollToChild('nobody')", 1, "01110", true, true},
      {"gList.ScrollToEnd()", 2, "00111", true, false},
      {"gList.ScrollToStart()", 0, "11100", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.call), "");
    EXPECT_EQ(List()->GetTopIndex(), c.top) << c.call;
    EXPECT_EQ(Shown(), c.shown) << c.call;
    EXPECT_EQ(List()->CanScrollBack(), c.back) << c.call;
    EXPECT_EQ(List()->CanScrollForward(), c.forward) << c.call;
    EXPECT_FLOAT_EQ(Item(c.top)->GetPosition().x, -150.0f) << c.call;
  }
  // Jumps fire no event of their own.
  EXPECT_EQ(Indexes(), "");
}

TEST_F(SlideListTest, AnAnimatedStepSlidesTheItemsAndReportsItsEnd) {
  List()->ScrollToIndex(1, true);
  EXPECT_EQ(List()->GetTopIndex(), 1);
  Frame(16);
  Frame(40);
  // Midway item 0 is leaving and item 3 entering: both partly visible.
  const float x0 = Item(0)->GetPosition().x + 150.0f;
  EXPECT_LT(x0, 0.0f);
  EXPECT_GT(x0, -100.0f);
  EXPECT_EQ(Shown(), "11110");
  EXPECT_EQ(Indexes(), "");
  for (int i = 0; i < 20; ++i) Frame(16);
  EXPECT_EQ(Shown(), "01110");
  EXPECT_FLOAT_EQ(List()->GetScrollValue(), -100.0f);
  EXPECT_EQ(Indexes(), "1 ");
  // A jump during a slide cancels it; the running update then reports.
  List()->ScrollToIndex(2, true);
  Frame(16);
  List()->ScrollToIndex(0, false);
  EXPECT_FLOAT_EQ(List()->GetScrollValue(), 0.0f);
  Frame(16);
  EXPECT_EQ(Indexes(), "0 ");
}

TEST_F(SlideListTest, FewerItemsThanSlotsNeverScroll) {
  for (int i = 2; i < 5; ++i) List()->RemoveChild(Item(i));
  RunTasks();
  EXPECT_EQ(List()->GetNumActive(), 2);
  EXPECT_EQ(Run("gList.ScrollForward(true) gList.ScrollToEnd() gList.ScrollToIndex(1, true)"), "");
  EXPECT_EQ(List()->GetTopIndex(), 0);
  EXPECT_FLOAT_EQ(List()->GetScrollValue(), 0.0f);
  Frame(16);
  EXPECT_EQ(Indexes(), "0 ");
}

TEST_F(SlideListTest, ItemsOnANegativeLayerTakeNoSlot) {
  Item(1)->SetLayer(-1.0f);
  RunTasks();
  EXPECT_EQ(List()->GetNumActive(), 4);
  EXPECT_EQ(Shown(), "10110");
  EXPECT_FLOAT_EQ(Item(2)->GetPosition().x, -50.0f);
  Item(1)->SetLayer(0.0f);
  RunTasks();
  EXPECT_EQ(List()->GetNumActive(), 5);
  EXPECT_EQ(Shown(), "11100");
}

TEST_F(SlideListTest, AnEmptiedListRefilledStartsAtTheTop) {
  List()->ScrollToIndex(2, false);
  EXPECT_EQ(Run("gList.RemoveAllChildren()"), "");
  EXPECT_EQ(List()->GetTopIndex(), 0);
  for (int i = 0; i < 5; ++i) {
    auto item =
        std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
    item->SetName("i" + std::to_string(i));
    item->SetSize(90, 40);
    List()->AddChild(item);
  }
  RunTasks();
  EXPECT_EQ(Shown(), "11100");
  EXPECT_FLOAT_EQ(Item(0)->GetPosition().x, -150.0f);
}

TEST_F(SlideListTest, ItemsOutsideTheWindowFadeWhileTheyDraw) {
  // Declared items go without the listener; an item added later has it.
  EXPECT_FALSE(Item(0)->FindSceneListener(List()->GetListener().get()));
  auto item =
      std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
  List()->AddChild(item);
  EXPECT_TRUE(item->FindSceneListener(List()->GetListener().get()));
  item->SetAlpha(0.8f);
  item->SetPositionXY(-175.0f, 0.0f);  // a quarter of a slot out on the left
  VDrawSpec state;
  const VSceneEvent pre(SceneEventType::kPreRender);
  bool handled = false;
  List()->GetListener()->HandleEvent(pre, state, item, handled);
  EXPECT_FLOAT_EQ(item->GetAlpha(), 0.6f);
  EXPECT_FLOAT_EQ(state.tint.a, 0.75f);
  List()->GetListener()->HandleEvent(VSceneEvent(SceneEventType::kPostRender), state, item,
                                     handled);
  EXPECT_FLOAT_EQ(item->GetAlpha(), 0.8f);
  // Half a slot out past the last slot.
  item->SetPositionXY(100.0f, 0.0f);
  List()->GetListener()->HandleEvent(pre, state, item, handled);
  EXPECT_FLOAT_EQ(item->GetAlpha(), 0.4f);
  EXPECT_FALSE(handled);
  // The whole drawing pass brackets every item and leaves the alphas as
  // they were.
  manager->Render();
  EXPECT_FLOAT_EQ(Item(1)->GetAlpha(), 1.0f);
}

TEST_F(SlideListTest, AnItemLeavingTheWindowIsDrawnFainter) {
  Declare("SlideList{ name = 'white', x = 250, y = 200, w = 300, h = 50, spacing = 100, numvisible "
          "= 3, time = 100 },");
  const auto list = Find<VSlideList>("white");
  Publish(L(), "gWhite", *list);
  // Rows added to the list as a script adds them, after the list is in its scene.
  EXPECT_EQ(Run("local rows = {} "
                "for i = 0, 3 do "
                "  table.insert(rows, UISprite{ name = 'w' .. i, w = 90, h = 40, "
                "                               bgcolor = { 1, 1, 1, 1 } }) "
                "end "
                "scene.RunTable(gWhite, rows)"),
            "");
  RunTasks();
  list->ScrollToIndex(1, true);
  Frame(16);
  Frame(50);
  const float d = Find<V2DNode>("w0")->GetPosition().x + 150.0f;
  ASSERT_LT(d, -10.0f);
  ASSERT_GT(d, -90.0f);
  manager->Render();
  const auto x0 = static_cast<uint32_t>(250.0f - 150.0f + d);
  const auto x1 = static_cast<uint32_t>(250.0f - 150.0f + d + 100.0f);
  const int expected = static_cast<int>(255.0f * (d / 100.0f + 1.0f));
  EXPECT_NEAR(static_cast<int>(Rgb(x0, 200) & 0xFF), expected, 3);
  EXPECT_EQ(Rgb(x1, 200), 0xFFFFFFu);
  // After drawing, the item's own alpha is back.
  EXPECT_FLOAT_EQ(Find<V2DNode>("w0")->GetAlpha(), 1.0f);
}

TEST_F(SlideListTest, ArrowsStepOnClickAndRepeatWhileHeld) {
  Click(315, 100);
  EXPECT_EQ(List()->GetTopIndex(), 1);
  Click(2, 100);
  EXPECT_EQ(List()->GetTopIndex(), 0);
  Click(2, 100);
  EXPECT_EQ(List()->GetTopIndex(), 0);
  // Held: the first repeat after 300 ms, the next 150 ms later; the release
  // adds nothing.
  Move(315, 100);
  Press(315, 100);
  for (int i = 0; i < 20; ++i) Input().OnDownTick(16);  // 320 ms
  EXPECT_EQ(List()->GetTopIndex(), 1);
  for (int i = 0; i < 10; ++i) Input().OnDownTick(16);  // 480 ms
  EXPECT_EQ(List()->GetTopIndex(), 2);
  for (int i = 0; i < 20; ++i) Input().OnDownTick(16);
  Release(315, 100);
  EXPECT_EQ(List()->GetTopIndex(), 2);
}

// A players' panel: the arrows above and below the list (the lower one
// declared after it), and the rows added at once by running a table on the
// list, before any task has run. The arrows keep stepping through them.
TEST_F(SlideListTest, RowsAddedByRunningATableKeepTheArrows) {
  Declare("SpriteButton{ name = 'up', x = 0, y = 200, w = 10, h = 40, opacity = 0 },"
          "SlideList{ name = 'rows', x = 160, y = 200, w = 300, h = 50, spacing = 100, "
          "  numvisible = 3, back_button = 'up', forward_button = 'down', "
          "  tick_start = 400, tick_interval = 150 },"
          "SpriteButton{ name = 'down', x = 315, y = 200, w = 10, h = 40, opacity = 0 },");
  const auto rows = Find<VSlideList>("rows");
  Publish(L(), "gRows", *rows);
  const std::string fill = "gRows.RemoveAllChildren() "
                           "local rows = {} "
                           "for i = 0, 6 do "
                           "  table.insert(rows, UISprite{ name = 'r' .. i, w = 90, h = 40 }) "
                           "end "
                           "scene.RunTable(gRows, rows)";
  ASSERT_EQ(Run(fill), "");
  RunTasks();
  ASSERT_EQ(rows->GetNumActive(), 7);
  for (int i = 1; i <= 4; ++i) {
    Click(315, 200);
    EXPECT_EQ(rows->GetTopIndex(), i);
  }
  Click(315, 200);
  EXPECT_EQ(rows->GetTopIndex(), 4);
  Click(2, 200);
  EXPECT_EQ(rows->GetTopIndex(), 3);
  // Filled again (a player added): one step per click still, and the
  // repeat times of the description still hold.
  ASSERT_EQ(Run(fill), "");
  RunTasks();
  Click(315, 200);
  EXPECT_EQ(rows->GetTopIndex(), 1);
  Move(315, 200);
  Press(315, 200);
  for (int i = 0; i < 20; ++i) Input().OnDownTick(16);  // 320 ms: no repeat yet
  EXPECT_EQ(rows->GetTopIndex(), 1);
  for (int i = 0; i < 10; ++i) Input().OnDownTick(16);  // 480 ms
  EXPECT_EQ(rows->GetTopIndex(), 2);
  Release(315, 200);
  EXPECT_EQ(rows->GetTopIndex(), 2);
}

TEST_F(SlideListTest, AListenerWhoseListIsGoneAsksToBeDetached) {
  const auto listener =
      VSlideList::VSlideListener::CreateShared(nullptr, nullptr, nullptr, 500, 100);
  VDrawSpec state;
  bool handled = false;
  EXPECT_FALSE(
      listener->HandleEvent(VSceneEvent(SceneEventType::kMouseUp), state, Item(0), handled));
}

}  // namespace
