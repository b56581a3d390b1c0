#include "core/render/display/platform_data.h"

#include "core/platform/settings/settings_keys.h"
#include "display_fixture.h"
#include "recording_display_host.h"
#include "support/temp_folder.h"

using host::display::AdapterConfig;
using host::display::DeviceCall;
using host::display::DisplayConfig;
using host::display::FaultPlan;
using host::display::Result;

namespace {

class TPlatformDataTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    OpenDesktop(-1, 1024, 768);
  }
  // The machine: one adapter with 640 x 480 and 1024 x 768 at 16 and 32 bits.
  void OpenDesktop(int32_t colours, uint32_t width, uint32_t height) {
    DisplayConfig config = DefaultMachine();
    config.adapters[0].modes = {{640, 480, 16, 60}, {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 16, 60},
                                {1024, 768, 32, 60}};
    config.desktopColours = colours;
    config.desktop = {width, height, 32, 60};
    Open(config);
  }
  std::unique_ptr<TPlatformData> MakeDisplay() {
    auto display = std::make_unique<TPlatformData>(*mSystem, *mWindows, mHost, mSettings);
    display->SetGameWindow(mWindow);
    return display;
  }
  uint32_t Creations() { return mSystem->Faults().CallCount(DeviceCall::CreateDevice); }
  // The boxes shown since the last ClearBoxes, as "caption: text".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    const auto& boxes = mWindowBackend->MessageBoxes();
    for (size_t i = mBoxBase; i < boxes.size(); ++i) texts.push_back(boxes[i].caption + ": " + boxes[i].text);
    return texts;
  }
  const host::window::MemoryWindowBackend::MessageBoxShown& Box(size_t index) const {
    return mWindowBackend->MessageBoxes()[mBoxBase + index];
  }
  void ClearBoxes() { mBoxBase = mWindowBackend->MessageBoxes().size(); }

  RecordingHost mHost;
  TSettingsStore mSettings;
  size_t mBoxBase = 0;
};

TEST_F(TPlatformDataTest, AWindowedDisplayOpensReadyAndTheSameModeAgainRebuildsNothing) {
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, false, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());
  EXPECT_TRUE(display->IsDeviceReady());
  EXPECT_FALSE(display->IsFullScreen());
  EXPECT_EQ(display->DisplayBitDepth(), 32u);
  EXPECT_EQ(display->GetRenderTarget(), display->Context().GetBackBuffer());
  EXPECT_EQ(mSettings.GetConfig(kSettingDxBroken), TString("0"));
  EXPECT_EQ(mSettings.GetConfig(kSettingMonitorFrequency), TString("60"));
  EXPECT_EQ(mHost.restored, 1);

  const uint32_t before = Creations();
  display->SetDisplay(640, 480, false, false, false, false);
  EXPECT_TRUE(display->IsDisplayReady());
  EXPECT_EQ(Creations(), before);
  display->SetDisplay(640, 480, false, true, false, false);
  EXPECT_EQ(Creations(), before + 1) << "force rebuilds";
  EXPECT_TRUE(Boxes().empty());
}

// Each display that is made shows the window (made active in full screen;
// the platform makes a window that appears active in any case). The first
// one presents a cleared frame at once, so that the window never shows what
// lay under it before the game draws; later ones leave the frame to the
// game's next drawing.
TEST_F(TPlatformDataTest, EachDisplayShowsTheWindowAndTheFirstPresentsAClearedFrame) {
  auto display = MakeDisplay();
  display->SetDisplay(800, 600, true, false, false, false);
  EXPECT_EQ(mHost.shows, std::vector<bool>{true});
  ASSERT_GE(mPresenter->FramesShown(), 1u);
  const host::display::memory::Picture first = mPresenter->LastFrame();
  ASSERT_EQ(first.width * first.height, first.pixels.size());
  ASSERT_FALSE(first.pixels.empty());
  for (uint32_t pixel : first.pixels) ASSERT_EQ(pixel & 0xFFFFFFu, 0u) << "the first frame is cleared";

  display->SetDisplay(640, 480, false, false, false, false);
  EXPECT_EQ(mHost.shows, (std::vector<bool>{true, false}));
  const size_t shown = mPresenter->FramesShown();
  ASSERT_TRUE(display->BeginDraw(false));
  display->EndDraw(true);
  EXPECT_EQ(mPresenter->FramesShown(), shown + 1);
  EXPECT_EQ(mHost.shows.size(), 2u) << "drawing shows nothing";
}

// A window the display centred (or that nobody placed) stays centred when
// the game changes its size; one placed elsewhere keeps its place.
TEST_F(TPlatformDataTest, ACentredWindowStaysCentredAtItsNewSize) {
  const host::window::Rect made = mWindows->GetWindowRect(mWindow);
  mWindows->SetPlacement(mWindow, {0, 0, made.Width(), made.Height()});
  const host::window::Rect monitor = mWindows->GetMonitorNearest(made).bounds;
  const auto expectCentred = [&](const char* when) {
    const host::window::Rect placed = mWindows->GetWindowRect(mWindow);
    EXPECT_EQ(placed.left, monitor.left + (monitor.Width() - placed.Width()) / 2) << when;
    EXPECT_EQ(placed.top, monitor.top + (monitor.Height() - placed.Height()) / 2) << when;
  };
  auto display = MakeDisplay();
  display->SetDisplay(800, 600, false, false, false, false);
  expectCentred("at 800 x 600");
  display->SetDisplay(640, 480, false, false, false, false);
  expectCentred("again at 640 x 480");

  const host::window::Rect centred = mWindows->GetWindowRect(mWindow);
  mWindows->SetPlacement(mWindow, {10, 20, 10 + centred.Width(), 20 + centred.Height()});
  display->SetDisplay(800, 600, false, false, false, false);
  const host::window::Rect placed = mWindows->GetWindowRect(mWindow);
  EXPECT_EQ(placed.left, 10) << "a window the player moved keeps its place";
  EXPECT_EQ(placed.top, 20);
}

TEST_F(TPlatformDataTest, TheDesktopForcesFullScreenOrEndsAHostedGame) {
  struct Case {
    const char* label;
    int32_t colours;
    uint32_t desktopWidth, desktopHeight, width, height;
    bool hostWindow;
    const char* line;
    const char* box;
  } cases[] = {
      {"256 colours", 256, 1024, 768, 640, 480, false, "SetDisplay Forcing Fullscreen (PALLETTED)", nullptr},
      {"256 colours in a host window", 256, 1024, 768, 640, 480, true, nullptr,
       "You cannot run this application when your video mode is 8 bits or less. Change your display settings "
       "and run again."},
      {"a window as large as the desktop", -1, 800, 600, 800, 600, false, "SetDisplay Forcing Fullscreen (SMALL)",
       nullptr},
      // A window takes 6 pixels more across and 25 more down (its frame and
      // title bar), as running-the-game.md says.
      {"a window one pixel too wide with its frame", -1, 805, 625, 800, 600, false,
       "SetDisplay Forcing Fullscreen (SMALL)", nullptr},
      {"a window that fits with its frame", -1, 806, 625, 800, 600, false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OpenDesktop(c.colours, c.desktopWidth, c.desktopHeight);
    ClearBoxes();
    mHost = RecordingHost{};
    mHost.hostWindow = c.hostWindow;
    auto display = MakeDisplay();
    const int forcedBefore = test_support::CountOccurrences(ReadLog(), "Forcing Fullscreen");
    display->SetDisplay(c.width, c.height, false, false, false, false);
    if (c.line) {
      EXPECT_TRUE(Logged(c.line)) << ReadLog();
      EXPECT_TRUE(display->IsFullScreen());
      EXPECT_TRUE(display->IsDisplayReady());
      EXPECT_FALSE(display->SetFullScreen(false));
    }
    if (!c.line && !c.box) {
      EXPECT_EQ(test_support::CountOccurrences(ReadLog(), "Forcing Fullscreen"), forcedBefore)
          << ReadLog();
      EXPECT_FALSE(display->IsFullScreen());
      EXPECT_TRUE(display->IsDisplayReady());
    }
    if (c.box) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0], std::string("Error: ") + c.box);
      EXPECT_EQ(mHost.exits, std::vector<int>{-1});
      EXPECT_FALSE(display->IsDisplayReady());
    }
  }
}

TEST_F(TPlatformDataTest, AFailedFullScreenTriesAWindowOnceThenGivesUp) {
  auto display = MakeDisplay();
  mSystem->Faults().Inject(DeviceCall::SetDisplayMode, Result::DDERR_UNSUPPORTEDMODE, FaultPlan::kAlways);
  display->SetDisplay(640, 480, true, false, false, false);
  EXPECT_TRUE(display->IsDisplayReady());
  EXPECT_FALSE(display->IsFullScreen());
  ASSERT_EQ(Boxes().size(), 2u) << "the device walk's box, then the fall-back's";
  EXPECT_EQ(Boxes()[1],
            "Error: Failed to initialize full screen mode. Your video card is not supported. Trying to run in a "
            "window.");

  // Both modes failing: the fall-back fails, the game quits.
  auto second = MakeDisplay();
  ClearBoxes();
  mSystem->Faults().Clear(DeviceCall::SetDisplayMode);
  mSystem->Faults().Inject(DeviceCall::QueryDirect3D, Result::E_FAIL, FaultPlan::kAlways);
  second->SetDisplay(640, 480, true, false, false, false);
  EXPECT_TRUE(Logged("ERROR FALLBACK FAILED")) << ReadLog();
  EXPECT_EQ(mHost.quits, std::vector<int>{0});
  EXPECT_TRUE(second->IsFatal());
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Box(0).owner, mWindow);
  EXPECT_EQ(Box(0).style.icon, host::window::MessageBoxIcon::kError);
  EXPECT_NE(Boxes()[0].find("Failed to initialize window."), std::string::npos);
  second->SetDisplay(640, 480, true, true, false, false);
  EXPECT_EQ(mHost.exits, std::vector<int>{-1}) << "a fatal display ends the process at the next call";
}

TEST_F(TPlatformDataTest, FailuresWithoutTheUsersAttentionOnlyMarkDirectXBroken) {
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, true, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());

  // Full screen worked once: a later failure waits and retries later.
  mSystem->Faults().Inject(DeviceCall::QueryDirect3D, Result::E_FAIL, FaultPlan::kAlways);
  display->SetDisplay(1024, 768, true, false, false, false);
  EXPECT_TRUE(display->IsDirectXBroken());
  EXPECT_EQ(mHost.sleeps, std::vector<uint32_t>{150});

  // A window the player left: a failure there waits for the player.
  mSystem->Faults().Clear(DeviceCall::QueryDirect3D);
  auto other = MakeDisplay();
  other->SetDisplay(640, 480, false, false, false, false);
  ASSERT_TRUE(other->IsDisplayReady());
  mHost.foreground = false;
  mSystem->Faults().Inject(DeviceCall::QueryDirect3D, Result::E_FAIL, FaultPlan::kAlways);
  other->SetDisplay(800, 600, false, false, false, false);
  EXPECT_TRUE(Logged("SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND")) << ReadLog();
  EXPECT_TRUE(other->IsDirectXBroken());
  EXPECT_EQ(mSettings.GetConfig(kSettingDxBroken), TString("1"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(mHost.quits.empty());
}

// The first display of the game, which never showed its window yet, has the
// player's attention wherever the focus is: its failure takes the fall-back
// at once, and the end with its box when that fails too (never a retry of
// the same display every frame in a window nobody sees).
TEST_F(TPlatformDataTest, AFirstDisplayThatFailsTakesTheFallBackWhereverTheFocusIs) {
  mHost.foreground = false;
  mSystem->Faults().Inject(DeviceCall::QueryDirect3D, Result::E_FAIL, FaultPlan::kAlways);
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, false, false, false, false);
  EXPECT_FALSE(Logged("SetDisplay marking DirectX Broken: ACTIVE, BACKGROUND")) << ReadLog();
  EXPECT_TRUE(Logged("ERROR FALLBACK FAILED")) << ReadLog();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "Error: Failed to initialize windowed mode. Trying full screen.");
  EXPECT_EQ(mHost.quits, std::vector<int>{0});
  EXPECT_TRUE(display->IsFatal());
}

// A display that worked and cannot be made again for want of memory (the
// surfaces of a rebuild find none) is not left to be tried again later, as
// a device lost to another program is, wherever the focus is: it takes the
// fall-back to the other mode at once, without the boxes that blame the
// video card, then ends the game as memory running out does, once; the
// display is made no more on the way out.
TEST_F(TPlatformDataTest,
       ADisplayThatCannotBeMadeForWantOfMemoryEndsTheGameAsMemoryRunningOutDoes) {
  const struct {
    const char* label;
    bool fullScreen;
    bool foreground;
    bool hostWindow;
  } cases[] = {
      {"full screen, which worked before", true, true, false},
      {"a window in the background", false, false, false},
      {"a window in a host window", false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    mHost = RecordingHost{};
    mHost.hostWindow = c.hostWindow;
    ClearBoxes();
    mSystem->Faults().Clear(DeviceCall::CreateSurface);
    auto display = MakeDisplay();
    display->SetDisplay(640, 480, c.fullScreen, false, false, false);
    ASSERT_TRUE(display->IsDisplayReady());
    mHost.foreground = c.foreground;
    mSystem->Faults().Inject(DeviceCall::CreateSurface, Result::E_OUTOFMEMORY, FaultPlan::kAlways);
    display->SetDisplay(640, 480, c.fullScreen, true, false, false);  // as a restore rebuilds it
    EXPECT_FALSE(display->IsDisplayReady());
    EXPECT_TRUE(display->EndedForWantOfMemory());
    ASSERT_EQ(mHost.memoryEnds.size(), 1u);
    EXPECT_EQ(
        mHost.memoryEnds[0],
        "The game ran out of memory: its display (640x480, in a window or full screen) cannot "
        "be made; it shuts down (saved progress is as last saved)");
    EXPECT_TRUE(Logged("ERROR FALLBACK FAILED")) << ReadLog();
    EXPECT_TRUE(mHost.sleeps.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(mHost.exits.empty());
    EXPECT_FALSE(display->IsFatal());

    const uint32_t made = Creations();
    display->Restore();
    display->SetDisplay(800, 600, false, true, false, false);
    EXPECT_EQ(Creations(), made);
    EXPECT_EQ(mHost.memoryEnds.size(), 1u);
    EXPECT_TRUE(mHost.exits.empty());
  }
  mSystem->Faults().Clear(DeviceCall::CreateSurface);
}

TEST_F(TPlatformDataTest, RunningOutOfVideoMemorySwitchesTo16BitFullScreenWithOneBox) {
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, false, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());
  display->Errors().Check(Result::DDERR_OUTOFVIDEOMEMORY, "test", 1);
  EXPECT_TRUE(Logged("OutOfVideoMemory triggered!"));
  EXPECT_TRUE(display->IsLowMemoryVideo());
  EXPECT_EQ(mHost.lowMemoryWrites, 1);
  display->Errors().Check(Result::DDERR_OUTOFVIDEOMEMORY, "test", 2);
  EXPECT_EQ(mHost.lowMemoryWrites, 1);

  display->Restore();
  EXPECT_TRUE(Logged("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()"));
  EXPECT_TRUE(display->IsDisplayReady());
  EXPECT_TRUE(display->IsFullScreen());
  EXPECT_EQ(display->DisplayBitDepth(), 16u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Box(0).caption, "Reconfiguring");

  // The next run reads the mode back and starts in it without the box.
  mHost.settingsPresent = true;
  mHost.settingsLowMemory = true;
  auto next = MakeDisplay();
  EXPECT_TRUE(Logged("Low memory video card setting enabled!"));
  next->SetDisplay(640, 480, false, false, false, false);
  EXPECT_TRUE(next->IsFullScreen());
  EXPECT_EQ(next->DisplayBitDepth(), 16u);
  EXPECT_EQ(Boxes().size(), 1u);
}

// "largevramusage" on the adapter that expands indexed vertices makes a
// 16-bit device, and the display keeps to the low-video-memory mode it asked
// for: full screen in 16 bits from then on.
TEST_F(TPlatformDataTest, LargeVideoMemoryUseOnTheExpandingAdapterKeepsTheLowMemoryMode) {
  DisplayConfig config = DefaultMachine();
  config.adapters[0].identifier.description = "SiS Mirage 3 Graphics";
  config.adapters[0].modes = {{640, 480, 16, 60}, {640, 480, 32, 60}};
  Open(config);
  mSettings.SetConfig(kSettingLargeVramUsage, "1");
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, true, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());
  EXPECT_EQ(display->DisplayBitDepth(), 16u);
  EXPECT_TRUE(display->IsLowMemoryVideo());
  EXPECT_FALSE(display->SetFullScreen(false)) << "no window in the low-video-memory mode";
  EXPECT_TRUE(display->IsFullScreen());
}

TEST_F(TPlatformDataTest, EarlyReturnsLeaveTheDisplayAlone) {
  auto display = MakeDisplay();
  mHost.hiddenFullScreen = true;
  display->SetDisplay(640, 480, false, false, false, false);
  EXPECT_EQ(mHost.sleeps, std::vector<uint32_t>{100});
  mHost.hiddenFullScreen = false;
  mHost.usable = false;
  display->SetDisplay(640, 480, false, false, false, false);
  EXPECT_EQ(Creations(), 0u);

  mHost.usable = true;
  mHost.portal = true;
  display->SetDisplay(640, 480, true, false, false, false);
  EXPECT_FALSE(display->IsFullScreen()) << "the portal bridge never asks for full screen";
}

TEST_F(TPlatformDataTest, RestoreRebuildsEarlyLossesAndRepairsLaterOnesInPlace) {
  auto display = MakeDisplay();
  display->SetDisplay(640, 480, true, false, false, false);
  ASSERT_TRUE(display->IsDisplayReady());
  const uint32_t built = Creations();

  display->Restore();
  EXPECT_TRUE(Logged("TPlatformData::Restore: Working count too small (0). Calling SetDisplay()")) << ReadLog();
  EXPECT_EQ(Creations(), built + 1);

  for (int i = 0; i < 3; ++i) display->NoteWorkingFrame();
  display->Context().GetDirectDraw()->LoseAllSurfaces();
  const int restoredBefore = mHost.restored;
  display->Restore();
  EXPECT_EQ(Creations(), built + 1) << "repaired in place";
  EXPECT_EQ(display->Context().GetBackBuffer()->IsLost(), Result::DD_OK);
  EXPECT_EQ(mHost.restored, restoredBefore + 1);
  EXPECT_EQ(mHost.cursorsRestored, 1);

  // Another program holds the screen: wait and let the pump try later.
  mHost.sleeps.clear();
  mSystem->Faults().Inject(DeviceCall::TestCooperativeLevel, Result::DDERR_EXCLUSIVEMODEALREADYSET);
  display->Restore();
  EXPECT_EQ(mHost.sleeps, std::vector<uint32_t>{100});
  EXPECT_EQ(Creations(), built + 1);
}

}  // namespace
