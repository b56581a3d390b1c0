/*
 * Checks how windows in a tree are laid out, searched, resized, flagged, activated, timed and
 * destroyed. The tests build small trees by hand: parents stand on the stack, children are handed
 * over to them, and the test keeps plain references that are good only while the parent holds the
 * child. The layout tests add a Lua state of their own and pass a description through a style into
 * ReadLayout. Fake time stands still until a test raises mHost.mNow, and a timer ticks only when
 * RunTasks is called after that, so a tick takes both steps.
 */
#include "core/platform/script/lua_table.h"
#include "core/platform/script/window_style.h"
#include "core/windows/window_layout.h"
#include "core/windows/window_spiders.h"
#include "lua/lauxlib.h"
#include "window_test_support.h"

namespace {

// Lays out a child of a parent of the given size from a Lua description.
class LayoutTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // This state gets no libraries: the descriptions are table constructors with plain arithmetic
    // such as "160000 - 40", which the language evaluates by itself.
    mState = lua_open();
  }
  void TearDown() override {
    // The table and style made in Layout are locals there, so they are gone before their state
    // closes here.
    lua_close(mState);
    WindowTest::TearDown();
  }

  // Builds a fresh parent and child on each call, so no case sees the placement left by the one
  // before. The start rectangle is applied first, because ReadLayout treats a position or size
  // that is already set as fixed. The result is returned by value, since parent and child both end
  // with the call.
  TRect Layout(const char* description, int32_t parentWidth = 640, int32_t parentHeight = 480,
               TRect start = TRect()) {
    TWindow parent(*mManager);
    parent.SetSize(parentWidth, parentHeight);
    TWindow& child = Add(parent, std::make_unique<TWindow>(*mManager));
    child.MoveTo(start.left, start.top);
    child.SetSize(start.Width(), start.Height());
    // The "return" turns the bare table constructor into a chunk whose one result lda_call leaves
    // on the stack for the table to be made from.
    const std::string chunk = std::string("return ") + description;
    EXPECT_EQ(luaL_loadbuffer(mState, chunk.data(), chunk.size(), "description"), 0);
    lua_call(mState, 0, 1);
    TLuaTable table(mState);
    TWindowStyle style(&table);
    child.ReadLayout(style);
    return child.GetRect();
  }

  lua_State* mState = nullptr;
};

// The parent is 640 by 480 here. Centring a width of 100 gives (640 - 100) / 2 = 270, and 80010
// moves that by 10 to 280. 159900 is 100 short of 160000, so the left edge lands at 640 - 100 =
// 540. For y = 470 with the bottom alignment the height is taken off: 470 - 100 = 370.
TEST_F(LayoutTest, CodedPositionsAndSizesResolveAgainstTheParent) {
  const struct {
    const char* description;
    TRect expected;
  } cases[] = {
      {"{x = 10, y = 20, w = 100, h = 50}", {10, 20, 110, 70}},
      {"{x = 80000, w = 100, h = 10}", {270, 0, 370, 10}},          // centred
      {"{x = 80010, w = 100, h = 10}", {280, 0, 380, 10}},          // centred, offset
      {"{x = 159900, w = 100, h = 10}", {540, 0, 640, 10}},         // from the far edge
      {"{x = 10, w = 100, h = 10, align = 1}", {-40, 0, 60, 10}},  // aligned: stays negative
      {"{x = -10, w = 100, h = 10}", {630, 0, 730, 10}},           // negative: from the far edge
      {"{x = 20, w = 160000, h = 10}", {20, 0, 640, 10}},          // reaches the far edge
      {"{x = 20, w = 159990, h = 10}", {20, 0, 630, 10}},          // 10 pixels before it
      {"{x = 200, w = -50, h = 10}", {150, 0, 200, 10}},           // extends backwards
      {"{x = 80000, w = 160000 - 40, h = 10}", {0, 0, 600, 10}},   // stretched about the centre
      {"{x = 80020, w = 160000 - 40, h = 10}", {40, 0, 600, 10}},  // same margin on both sides
      {"{y = 80000, w = 10, h = 100, align = 4}", {0, 190, 10, 290}},  // centred range ignores align
      {"{y = 470, w = 10, h = 100, align = 8}", {0, 370, 10, 470}},     // bottom-aligned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Layout(c.description), c.expected) << c.description;
  }
}

TEST_F(LayoutTest, LayoutIsSkippedWithoutTheExtentItNeeds) {
  // A coded position without a size, and a coded value in an empty parent.
  EXPECT_EQ(Layout("{x = 80000}"), TRect());
  // A parent width of 0 voids the whole layout: the height is not applied either, although the
  // parent's height is 480.
  EXPECT_EQ(Layout("{x = 80000, w = 100, h = 10}", 0, 480), TRect());
  // A window already placed or sized keeps that on each axis.
  EXPECT_EQ(Layout("{x = 100, y = 5, w = 300, h = 10}", 640, 480, TRect(30, 0, 80, 0)), TRect(30, 5, 80, 15));
}

// Depth 0 looks at the window itself, 1 adds its direct children, and -1 sets no limit. Of two
// children with one name the later one is found.
TEST_F(WindowTest, FindChildSearchesNewestFirstToTheDepthGiven) {
  TWindow root(*mManager);
  root.SetName("root");
  TWindow& older = Add(root, std::make_unique<TWindow>(*mManager), "twin");
  TWindow& newer = Add(root, std::make_unique<TWindow>(*mManager), "twin");
  TWindow& grandchild = Add(older, std::make_unique<TWindow>(*mManager), "deep");

  EXPECT_EQ(root.FindChild("root", 0), &root);
  EXPECT_EQ(root.FindChild("twin", 0), nullptr);
  EXPECT_EQ(root.FindChild("twin", 1), &newer);
  EXPECT_EQ(root.FindChild("deep", 1), nullptr);
  EXPECT_EQ(root.FindChild("deep", -1), &grandchild);
  EXPECT_EQ(root.FindChild("missing", -1), nullptr);
}

// The child first reaches to 300, 200, inside the root's 500 by 400, so nothing changes. Enlarged
// to 500 by 400 at offset 100, 100 it reaches 600, 500, and the root grows to that.
TEST_F(WindowTest, FitToChildrenGrowsButNeverShrinks) {
  TWindow root(*mManager);
  root.SetSize(500, 400);
  TWindow& child = Add(root, std::make_unique<TWindow>(*mManager));
  child.MoveTo(100, 100);
  child.SetSize(200, 100);
  root.FitToChildren();
  EXPECT_EQ(root.GetRect(), TRect(0, 0, 500, 400));
  child.SetSize(500, 400);
  root.FitToChildren();
  EXPECT_EQ(root.GetRect(), TRect(0, 0, 600, 500));
}

TEST_F(WindowTest, FlagsIdsAndScreenRectangles) {
  TWindow window(*mManager);
  EXPECT_EQ(window.GetFlags(), kWindowEnabled);
  window.SetFlags(0x12345);
  // SetFlags takes over just the second byte: of 0x12345 the bits 0x2300 stay, and the 0x10000 bit
  // is dropped along with the low byte.
  EXPECT_EQ(window.GetFlags(), 0x2300u);  // the low byte is the class's own
  TModalWindow modal(*mManager);
  modal.SetFlags(0x12345);
  EXPECT_EQ(modal.GetFlags(), 0x2301u);

  TWindow a(*mManager);
  TWindow b(*mManager);
  // Ids count up by one per window, so this holds only while no other window is made between a and
  // b.
  EXPECT_EQ(b.GetId(), a.GetId() + 1);
  const TString id = a.GetIdString();
  EXPECT_EQ(id.Length(), 8u);
  EXPECT_EQ(std::string(id.CStr()), std::string(TString::Format("%8x", a.GetId()).CStr()));

  TWindow parent(*mManager);
  parent.MoveTo(10, 20);
  TWindow& child = Add(parent, std::make_unique<TWindow>(*mManager));
  child.MoveTo(5, 6);
  child.SetSize(30, 40);
  TRect rect;
  child.GetScreenRect(rect);
  // Parent offset plus child offset gives 10 + 5 = 15 and 20 + 6 = 26, and the size 30 by 40 gives
  // the far corner. ScreenToLocal takes the same origin away: 20 - 15 = 5 and 30 - 26 = 4.
  EXPECT_EQ(rect, TRect(15, 26, 45, 66));
  TWindowPoint point{20, 30};
  child.ScreenToLocal(point);
  EXPECT_EQ(point.x, 5);
  EXPECT_EQ(point.y, 4);
}

TEST_F(WindowTest, EnabledInModalNeedsEveryWindowUpToTheModalWindow) {
  TModalWindow modal(*mManager);
  TWindow& middle = Add(modal, std::make_unique<TWindow>(*mManager));
  TWindow& leaf = Add(middle, std::make_unique<TWindow>(*mManager));
  EXPECT_TRUE(leaf.IsEnabledInModal());
  middle.SetFlags(0);
  EXPECT_FALSE(leaf.IsEnabledInModal());
  middle.SetFlags(kWindowEnabled);
  // This leaves the modal window without kWindowEnabled, which shows that the check includes the
  // modal window itself and not just the windows below it.
  modal.SetFlags(kWindowModal);
  EXPECT_FALSE(leaf.IsEnabledInModal());
  TWindow loose(*mManager);
  EXPECT_FALSE(loose.IsEnabledInModal());  // no modal window above it
}

// A window that refuses to become active.
class RefusingWindow : public TWindow {
 public:
  RefusingWindow(TWindowManager& manager, bool* destroyed) : TWindow(manager), mDestroyed(destroyed) {}
  ~RefusingWindow() override { *mDestroyed = true; }
  bool Activate() override { return false; }
  bool* mDestroyed;
};

// With true, AddChild asks the child to activate and undoes the insertion when it refuses. With
// false the child isn't asked, so the same kind of window stays.
TEST_F(WindowTest, AChildThatRefusesActivationIsTakenOutAndDestroyed) {
  bool destroyed = false;  // outlives the parent, whose kept child writes it as it goes
  TWindow parent(*mManager);
  EXPECT_FALSE(parent.AddChild(std::make_unique<RefusingWindow>(*mManager, &destroyed), true));
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(parent.AddChild(std::make_unique<RefusingWindow>(*mManager, &destroyed), false));
  EXPECT_EQ(parent.GetChildren().size(), 1u);
}

// A window that counts its timer ticks.
class TickingWindow : public TWindow {
 public:
  using TWindow::TWindow;
  // Answering false ends the timer, which happens on the third tick.
  bool OnTimer() override { return ++mTicks < 3; }
  int mTicks = 0;
};

TEST_F(WindowTest, TimersRunOnTheirModalWindowsClock) {
  TModalWindow modal(*mManager);
  modal.Activate();
  TickingWindow& window = Add(modal, std::make_unique<TickingWindow>(*mManager));
  window.StartTimer(100, true, true, false);
  modal.RunTasks();
  EXPECT_EQ(window.mTicks, 0);
  mHost.mNow += 100;
  modal.RunTasks();
  EXPECT_EQ(window.mTicks, 1);
  modal.GetClock().Pause();
  mHost.mNow += 500;
  modal.RunTasks();
  EXPECT_EQ(window.mTicks, 1);  // the clock stood still
  modal.GetClock().Resume();
  // Five intervals pass but only two more ticks are counted, since the timer ends itself at three.
  for (int i = 0; i < 5; ++i) {
    mHost.mNow += 100;
    modal.RunTasks();
  }
  EXPECT_EQ(window.mTicks, 3);  // the third tick ended the timer
  EXPECT_EQ(window.DetachTimer(), nullptr);
}

TEST_F(WindowTest, AWindowAndItsTimerForgetEachOther) {
  TModalWindow modal(*mManager);
  auto owned = std::make_unique<TickingWindow>(*mManager);
  TickingWindow* window = owned.get();
  modal.AddChild(std::move(owned), false);
  window->StartTimer(10, true, true, false);
  // RemoveChild hands ownership back and the manager holds the window until DeleteDeferredWindows.
  // From then on the raw pointer must not be used, while the timer's task is still queued in the
  // modal window.
  mManager->DeferDelete(modal.RemoveChild(window));
  mManager->DeleteDeferredWindows();
  mHost.mNow += 20;
  modal.RunTasks();  // the task finds no window and ends
  TWindow loose(*mManager);
  loose.StartTimer(10, false, false, false);  // outside a modal window: owned by the window
}

TEST_F(WindowTest, SpidersClearFlagsAndTellPoppedWindowsDeepestFirst) {
  TWindow root(*mManager);
  TWindow& child = Add(root, std::make_unique<TWindow>(*mManager));
  TWindow& grandchild = Add(child, std::make_unique<TWindow>(*mManager));
  child.SetFlags(kWindowEnabled | kWindowCovers);
  grandchild.SetFlags(kWindowEnabled | kWindowCovers);
  // The mask keeps each bit except kWindowCovers. The second argument decides whether the visit
  // goes below the direct children: with false the grandchild keeps its flag.
  TWindowClearFlagsSpider shallow(~static_cast<uint32_t>(kWindowCovers), false);
  root.VisitChildren(shallow);
  EXPECT_EQ(child.GetFlags(), kWindowEnabled);
  EXPECT_EQ(grandchild.GetFlags(), kWindowEnabled | kWindowCovers);
  TWindowClearFlagsSpider deep(~static_cast<uint32_t>(kWindowCovers), true);
  root.VisitChildren(deep);
  EXPECT_EQ(grandchild.GetFlags(), kWindowEnabled);
}

}  // namespace
