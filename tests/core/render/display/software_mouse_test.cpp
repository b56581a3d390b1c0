#include "core/render/display/software_mouse.h"

#include <thread>

#include "core/render/display/platform_data.h"
#include "display_fixture.h"
#include "recording_display_host.h"

namespace {

class SoftwareMouseTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    display = std::make_unique<TPlatformData>(*mSystem, *mWindows, host, settings);
    display->SetGameWindow(mWindow);
    display->SetDisplay(64, 48, false, false, false, false);
    ASSERT_TRUE(display->IsDisplayReady());
    display->Context().GetBackBuffer()->ColorFill(nullptr, kBlue);
    // A 3x3 opaque white picture with its hot spot in the middle.
    std::vector<uint32_t> picture(9, 0xFFFFFFFFu);
    ASSERT_TRUE(display->Context().SetMousePicture(picture.data(), 3, 3, 3, 1, 1, true));
  }
  // Puts the system cursor at (x, y) of the client area.
  void PointAt(int32_t x, int32_t y) {
    int32_t ox = 0, oy = 0;
    display->Context().Display().GetClientOrigin(ox, oy);
    host.cursorKnown = true;
    host.cursorX = ox + x;
    host.cursorY = oy + y;
  }
  void PresentFrame() {
    ASSERT_TRUE(display->BeginDraw(false));
    display->EndDraw(true);
  }
  // Moves the image as the cursor thread does, on a thread of its own.
  std::array<int32_t, 2> CursorThreadMove() {
    std::array<int32_t, 2> result{};
    std::thread([&] { result = display->MoveMouseImage(-1, -1); }).join();
    return result;
  }
  uint32_t Shown(uint32_t x, uint32_t y) { return mPresenter->LastFrame().At(x, y) & 0xFFFFFF; }
  size_t WhitePixels() {
    size_t n = 0;
    for (uint32_t p : mPresenter->LastFrame().pixels) n += (p & 0xFFFFFF) == 0xFEFEFE;
    return n;
  }

  static constexpr uint32_t kBlue = 0x000080;
  RecordingHost host;
  TSettingsStore settings;
  std::unique_ptr<TPlatformData> display;
};

TEST_F(SoftwareMouseTest, TheCursorThreadMovesTheImageOnTheShownFrameOnly) {
  // Before a mouse message has given a position, the thread's move does
  // nothing and tells it so.
  PointAt(10, 20);
  EXPECT_EQ(CursorThreadMove(), (std::array<int32_t, 2>{-1, -1}));
  // A mouse message reads the position; in a window it does not draw.
  display->MoveMouseImage(10, 20);
  PresentFrame();
  EXPECT_EQ(Shown(10, 20), 0xFEFEFEu);
  EXPECT_EQ(Shown(9, 19), 0xFEFEFEu);

  // The thread moves it (the old and new places overlap) between frames.
  host.now += 20;
  PointAt(12, 21);
  EXPECT_EQ(CursorThreadMove(), (std::array<int32_t, 2>{12, 21}));
  const size_t before = mPresenter->FramesShown();
  display->PresentPending();
  EXPECT_GT(mPresenter->FramesShown(), before) << "the changed frame is shown again";
  EXPECT_EQ(Shown(13, 22), 0xFEFEFEu);
  EXPECT_EQ(Shown(9, 19), kBlue) << "no trace of the old image";
  EXPECT_EQ(Shown(10, 20), kBlue);
  EXPECT_EQ(WhitePixels(), 9u);
  for (uint32_t p : display->Context().GetBackBuffer()->ReadArgb()) ASSERT_EQ(p & 0xFFFFFF, kBlue);

  // Within 16 ms of the last draw the thread does not move it again.
  PointAt(30, 30);
  CursorThreadMove();
  display->PresentPending();
  EXPECT_EQ(Shown(13, 22), 0xFEFEFEu);

  // Hiding takes it off at once.
  display->ShowSystemCursor(false);
  display->PresentPending();
  EXPECT_EQ(WhitePixels(), 0u);
}

TEST_F(SoftwareMouseTest, APointerOutsideTheWindowTakesTheImageOff) {
  PointAt(10, 20);
  display->MoveMouseImage(10, 20);
  PresentFrame();
  ASSERT_EQ(WhitePixels(), 9u);
  host.now += 20;
  PointAt(70, 20);
  CursorThreadMove();
  display->PresentPending();
  EXPECT_EQ(WhitePixels(), 0u);
}

// The cursor thread asks again soon while the pointer is tracked: a move
// that could not get the mutex within its 5 ms answers the position it
// knows, not "no position".
TEST_F(SoftwareMouseTest, AMoveThatCannotWaitForTheMutexAnswersThePosition) {
  PointAt(10, 20);
  display->MoveMouseImage(10, 20);
  std::lock_guard<std::recursive_timed_mutex> busy(display->Context().MouseMutex());
  host.now += 20;
  PointAt(30, 30);
  EXPECT_EQ(CursorThreadMove(), (std::array<int32_t, 2>{10, 20}));
}

// Full screen, mouse messages move the image themselves unless the game is
// hosted, and the cursor thread leaves the shown buffer alone while a flip
// is under way.
TEST_F(SoftwareMouseTest, FullScreenMovesFollowTheFlipAndTheHostedRule) {
  const auto frontAt = [&](uint32_t x, uint32_t y) {
    return display->Context().Display().GetFrontBuffer()->ReadArgb()[y * 640 + x] & 0xFFFFFF;
  };
  // A mouse message at (x, y), as the window procedure hands it on.
  const auto mouseMessage = [&](int32_t x, int32_t y) {
    host.now += 20;
    PointAt(x, y);
    display->Context().SetMousePosition(x, y);
    display->MoveMouseImage(x, y);
  };
  std::vector<uint32_t> picture(9, 0xFFFFFFFFu);
  display->SetDisplay(640, 480, true, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());
  ASSERT_TRUE(display->Context().SetMousePicture(picture.data(), 3, 3, 3, 1, 1, true));
  PresentFrame();
  mouseMessage(100, 100);
  ASSERT_EQ(frontAt(100, 100), 0xFEFEFEu);
  host.hosted = true;
  mouseMessage(150, 100);
  EXPECT_NE(frontAt(150, 100), 0xFEFEFEu) << "hosted, a mouse message does not draw";
  EXPECT_EQ(frontAt(100, 100), 0xFEFEFEu);
  host.hosted = false;
  mouseMessage(200, 150);
  ASSERT_EQ(frontAt(200, 150), 0xFEFEFEu);

  // A flip under way: the thread tracks the pointer but draws nothing.
  mSystem->Faults().Inject(host::display::DeviceCall::GetFlipStatus,
                           host::display::Result::DDERR_WASSTILLDRAWING,
                           host::display::FaultPlan::kAlways);
  host.now += 20;
  PointAt(300, 200);
  EXPECT_EQ(CursorThreadMove(), (std::array<int32_t, 2>{300, 200}));
  EXPECT_EQ(frontAt(200, 150), 0xFEFEFEu);
  EXPECT_NE(frontAt(300, 200), 0xFEFEFEu);
  // Once the flip is done it follows.
  mSystem->Faults().Clear(host::display::DeviceCall::GetFlipStatus);
  host.now += 20;
  CursorThreadMove();
  EXPECT_EQ(frontAt(300, 200), 0xFEFEFEu);
  EXPECT_NE(frontAt(200, 150), 0xFEFEFEu);
}

TEST(ClipBlitRects, EdgesOutsideTheClipMoveTheSourceAlike) {
  struct Case {
    TRect destination;
    bool meets;
    TRect clippedDestination, clippedSource;
  } cases[] = {
      {{-1, -1, 2, 2}, true, {0, 0, 2, 2}, {1, 1, 3, 3}},
      {{9, 8, 12, 11}, true, {9, 8, 10, 10}, {0, 0, 1, 2}},
      {{10, 0, 13, 3}, false, {}, {}},
      {{-3, 0, 0, 3}, false, {}, {}},
  };
  for (const Case& c : cases) {
    TRect destination = c.destination, source(0, 0, 3, 3);
    EXPECT_EQ(TSoftwareMouse::ClipBlitRects(destination, source, TRect(0, 0, 10, 10), 1.0f), c.meets);
    if (c.meets) {
      EXPECT_EQ(destination, c.clippedDestination);
      EXPECT_EQ(source, c.clippedSource);
    }
  }
}

}  // namespace
