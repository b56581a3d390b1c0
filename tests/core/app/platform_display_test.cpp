#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/tasks/task_list.h"
#include "core/render/cursor/system_cursor.h"
#include "core/render/display/monitor_fit.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "host/display/memory/memory_presenter.h"
#include "host/window/key_param.h"
#include "pump_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/zxml_block_builder.h"

namespace {

using host::window::KeyParam;
using host::window::Message;
using host::window::MessageId;
using host::window::Monitor;
using host::window::Rect;
using host::window::VirtualKey;
using test_support::TempFolder;
using T = PlatformEventType;

// The platform with its renderer on the memory backends: a desktop and
// monitors that each test may describe before the display opens.
class PlatformDisplayTest : public PumpTest {
 protected:
  void SetUp() override {
    PumpTest::SetUp();
    RegisterSystemCursorImage();
  }
  void TearDown() override {
    mPlatform.reset();
    RegisterMemoryFileAs(TString(kSystemCursorFile), nullptr, 0);
  }
  void Open(std::uint32_t width, std::uint32_t height, bool fullScreen) {
    mPlatform->StartRenderer(mRestoreTasks);
    mPlatform->SetDisplay(width, height, fullScreen);
    Drain();
  }
  TPlatformData& Display() { return mPlatform->Renderer()->Display(); }
  Rect Placement() { return mPlatform->Windows().GetWindowRect(mWindow); }
  // Alt+Enter: answers the code of the full-screen event it gave (-1: none).
  int AltEnter() {
    KeyParam alt;
    alt.altDown = 1;
    Inject(host::window::KeyMessage(mWindow, VirtualKey::kReturn, true, alt));
    for (const TPlatformEvent& event : Drain())
      if (event.Type() == T::kFullScreenToggle) return static_cast<int>(event.code);
    return -1;
  }
  static bool Has(const std::vector<TPlatformEvent>& events, PlatformEventType type) {
    for (const TPlatformEvent& event : events)
      if (event.Type() == type) return true;
    return false;
  }
  // One frame drawn and presented as the game's loop does.
  void DrawFrame() {
    TRenderer& renderer = *mPlatform->Renderer();
    ASSERT_TRUE(renderer.BeginDraw(true));
    renderer.FillRect(TRect(0, 0, 64, 48), TColorF(0, 0, 1, 1));
    renderer.EndDraw(true);
  }
  // The cursor image's red, or the frame's blue (give or take the filter).
  static bool IsRed(std::uint32_t rgb) { return (rgb >> 16) > 0xF0 && (rgb & 0xFF) < 0x10; }
  static bool IsBlue(std::uint32_t rgb) { return (rgb >> 16) < 0x10 && (rgb & 0xFF) > 0xF0; }
  std::uint32_t PresentedAt(int x, int y) {
    auto& presenter = static_cast<host::display::memory::MemoryPresenter&>(
        mPlatform->DisplaySystem()->GetPresenter());
    return presenter.LastFrame().At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) &
           0xFFFFFFu;
  }

  TTaskList mRestoreTasks;
};

TEST_F(PlatformDisplayTest, AWindowedGameOpensInTheMiddleOfItsMonitor) {
  mBackend->SetMonitors(
      {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1080}}});
  Open(640, 480, false);
  EXPECT_EQ(Placement(), (Rect{320, 272, 960, 752}));
  // A window that the player moved stays where it is on the next display.
  const Rect moved{1500, 100, 2140, 580};
  mPlatform->Windows().SetPlacement(mWindow, moved);
  mPlatform->SetDisplay(640, 480, true);
  mPlatform->SetDisplay(640, 480, false);
  EXPECT_EQ(Placement(), moved);
}

TEST_F(PlatformDisplayTest, FullScreenCoversTheMonitorAndAltEnterSwitchesBack) {
  Open(640, 480, false);
  const Rect windowed = Placement();
  EXPECT_FALSE(mBackend->IsFullScreen(mWindow));

  EXPECT_EQ(AltEnter(), 1);
  EXPECT_TRUE(Display().IsFullScreen());
  EXPECT_TRUE(mBackend->IsFullScreen(mWindow));
  EXPECT_EQ(Placement(), (Rect{0, 0, 1920, 1080})) << "the whole monitor, without a frame";

  EXPECT_EQ(AltEnter(), 0);
  EXPECT_FALSE(mBackend->IsFullScreen(mWindow));
  EXPECT_EQ(Placement(), windowed);
}

// Alt+Enter presses that queued up while the game was busy (a burst, taken
// while a switch was made) are folded into the last: the display is made
// once in the mode they end in (not at all when they end where it is), and
// one full-screen event gives that mode.
TEST_F(PlatformDisplayTest, AltEnterPressesThatQueuedUpAreFoldedIntoTheLast) {
  Open(640, 480, false);
  KeyParam alt;
  alt.altDown = 1;
  KeyParam released = alt;
  released.previousDown = 1;
  released.released = 1;
  const struct {
    int presses;
    bool fullScreen;
    std::size_t displaysMade;
  } bursts[] = {{5, true, 1}, {4, true, 0}, {3, false, 1}};
  for (const auto& burst : bursts) {
    SCOPED_TRACE(std::to_string(burst.presses) + " presses");
    for (int i = 0; i < burst.presses; ++i) {
      Inject(host::window::KeyMessage(mWindow, VirtualKey::kReturn, true, alt));
      Inject(host::window::KeyMessage(mWindow, VirtualKey::kReturn, false, released));
    }
    std::vector<int> toggles;
    std::size_t displaysMade = 0;
    for (const TPlatformEvent& event : Drain()) {
      if (event.Type() == T::kFullScreenToggle) toggles.push_back(static_cast<int>(event.code));
      if (event.Type() == T::kDisplayChanged) ++displaysMade;
    }
    EXPECT_EQ(toggles, std::vector<int>{burst.fullScreen ? 1 : 0});
    EXPECT_EQ(displaysMade, burst.displaysMade);
    EXPECT_EQ(Display().IsFullScreen(), burst.fullScreen);
    EXPECT_EQ(mBackend->IsFullScreen(mWindow), burst.fullScreen);
  }
  // A press that comes after the switch is a switch of its own.
  EXPECT_EQ(AltEnter(), 1);
  EXPECT_EQ(AltEnter(), 0);
}

TEST_F(PlatformDisplayTest, TheFallBacksDecideAgainstTheRealDesktop) {
  struct Case {
    const char* label;
    host::window::ScreenMode desktop;
    bool fullScreen;
  } cases[] = {
      {"a desktop larger than the window", {1280, 1024, 32}, false},
      {"a window that does not fit", {800, 600, 32}, true},
      {"a desktop of 256 colours", {1280, 1024, 8}, true},
  };
  for (const Case& c : cases) {
    Make({});
    RegisterSystemCursorImage();
    mBackend->SetDesktopMode(c.desktop);
    mBackend->SetMonitors(
        {{{0, 0, c.desktop.width, c.desktop.height}, {0, 0, c.desktop.width, c.desktop.height}}});
    Open(800, 600, false);
    EXPECT_EQ(Display().IsFullScreen(), c.fullScreen) << c.label;
    EXPECT_EQ(mBackend->IsFullScreen(mWindow), c.fullScreen) << c.label;
  }
}

// A desktop that another program changed while the game was in the
// background: the display reads the new mode, and its fall-backs decide
// against it (a windowed 800 x 600 game no longer fits a desktop of the same
// size). While the game is active the message changes nothing.
TEST_F(PlatformDisplayTest, ADisplayChangeWhileInactiveRereadsTheDesktop) {
  mBackend->SetDesktopMode({1280, 1024, 32});
  Open(800, 600, false);
  ASSERT_FALSE(Display().Context().IsWindowTooLarge(800, 600));
  mBackend->SetDesktopMode({800, 600, 32});
  const host::window::Message change{mWindow, MessageId::kDisplayChange, 32,
                                     host::window::PackPoint(800, 600), 0};
  Inject(change);
  Drain();
  EXPECT_FALSE(Display().Context().IsWindowTooLarge(800, 600)) << "active: not read";
  Inject(host::window::ActivationMessages(mWindow, false));
  Inject(change);
  Drain();
  EXPECT_TRUE(Display().Context().IsWindowTooLarge(800, 600));
}

// A texture the display's video memory cannot hold sets the low-video-memory
// setting: the common folder's display.xml says LowMemoryVideo="1", the
// display is made again full screen in 16 bits, and every later start runs
// so (Alt+Enter makes no window) until the file is gone, as
// running-the-game.md says.
TEST_F(PlatformDisplayTest, TheLowVideoMemorySettingHoldsWhileItsFileIsThere) {
  TempFolder common("display-common");
  SetDataFolders("", TString(common.Path().c_str()), "");
  struct NoDataFolders {
    ~NoDataFolders() { SetDataFolders("", "", ""); }
  } afterwards;
  Open(640, 480, false);
  ASSERT_FALSE(Display().IsFullScreen());
  mPlatform->DisplaySystem()->Faults().Inject(host::display::DeviceCall::CreateSurface,
                                              host::display::Result::DDERR_OUTOFVIDEOMEMORY);
  const auto tooLarge = TTexture::CreateRenderTarget(*mPlatform->TextureContext(), 64, 64, true);
  Drain();
  Drain();
  EXPECT_EQ(common.Read("display.xml"), "<Settings\n    LowMemoryVideo=\"1\">\n</Settings>\n");
  EXPECT_TRUE(Display().IsFullScreen());
  EXPECT_EQ(Display().DisplayBitDepth(), 16u);

  Make({});
  Open(640, 480, false);
  EXPECT_TRUE(Display().IsLowMemoryVideo());
  EXPECT_TRUE(Display().IsFullScreen());
  EXPECT_EQ(AltEnter(), 1) << "no window while the setting holds";
  EXPECT_TRUE(Display().IsFullScreen());

  // The player (or the author) deletes the file: the next start is as before.
  ASSERT_TRUE(std::filesystem::remove(common.Path() + "/display.xml"));
  Make({});
  Open(640, 480, false);
  EXPECT_FALSE(Display().IsLowMemoryVideo());
  EXPECT_FALSE(Display().IsFullScreen());
}

// A display.xml far larger than the setting it holds (damaged, or no file
// of the game's), or compressed with a text that would be, is not read:
// said once, the display runs as without it.
TEST_F(PlatformDisplayTest, AFarTooLargeDisplaySettingsFileIsNotRead) {
  TempFolder common("display-common");
  SetDataFolders("", TString(common.Path().c_str()), "");
  struct NoDataFolders {
    ~NoDataFolders() { SetDataFolders("", "", ""); }
  } afterwards;
  const std::string setting = "<Settings LowMemoryVideo=\"1\">";
  for (const std::string& file :
       {setting + std::string(size_t{17} << 20, ' ') + "</Settings>",
        test_support::ZxmlBlock(test_support::Deflate(setting), 1u << 30)}) {
    common.Write("display.xml", file);
    ClearAssetIndex();  // it keeps what it found of the folder
    ForgetContentErrors();
    testing::internal::CaptureStderr();
    Make({});
    Open(640, 480, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Display().IsLowMemoryVideo());
    EXPECT_FALSE(Display().IsFullScreen());
    EXPECT_NE(said.find("display.xml: the display settings file is larger than 16777216 bytes "
                        "and is not read\n"),
              std::string::npos)
        << said;
  }
  // One of the size the game writes is read, and so is one padded far past
  // it that stays within the bound.
  common.Write("display.xml", setting + std::string(size_t{1} << 20, ' ') + "</Settings>\n");
  ClearAssetIndex();
  Make({});
  Open(640, 480, false);
  EXPECT_TRUE(Display().IsLowMemoryVideo());
  common.Write("display.xml", setting + "</Settings>\n");
  ClearAssetIndex();
  Make({});
  Open(640, 480, false);
  EXPECT_TRUE(Display().IsLowMemoryVideo());
}

TEST_F(PlatformDisplayTest, DeactivationZeroesTheWorkingFrameCount) {
  Open(64, 48, false);
  DrawFrame();
  DrawFrame();
  ASSERT_GT(Display().WorkingCount(), 0u);
  Inject(host::window::ActivationMessages(mWindow, false));
  Drain();
  EXPECT_EQ(Display().WorkingCount(), 0u);
}

TEST_F(PlatformDisplayTest, TheCursorImageComesOffWhenThePointerLeaves) {
  Open(64, 48, false);
  auto cursor = TTexture::CreateRenderTarget(*mPlatform->TextureContext(), 4, 4, true);
  ASSERT_NE(cursor, nullptr);
  std::uint32_t* pixels = nullptr;
  std::int32_t pitch = 0;
  ASSERT_TRUE(cursor->Lock(&pixels, &pitch));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) pixels[y * pitch + x] = 0xFFFF0000u;
  cursor->Unlock();
  mPlatform->SetCursor(cursor, 0, 0, false);

  Inject(host::window::MouseMessage(mWindow, MessageId::kMouseMove, 20, 20, 0));
  Drain();
  DrawFrame();
  ASSERT_TRUE(IsRed(PresentedAt(21, 21))) << "the image is drawn at the pointer";

  // The pointer goes to another program's window: the leave note comes and
  // the next frames show the background there.
  const Rect window = Placement();
  mBackend->SetPointer(std::make_pair(window.right + 50, window.top + 20));
  Inject(Message{mWindow, MessageId::kMouseLeave, 0, 0});
  EXPECT_TRUE(Has(Drain(), T::kMouseLeave));
  DrawFrame();
  EXPECT_TRUE(IsBlue(PresentedAt(21, 21)));
  DrawFrame();
  EXPECT_TRUE(IsBlue(PresentedAt(21, 21)));

  // The real pointer position is tracked: once it is back over the window
  // the image follows it without a mouse message.
  mBackend->SetPointer(std::make_pair(window.left + 30, window.top + 10));
  Inject(host::window::MouseMessage(mWindow, MessageId::kMouseMove, 30, 10, 0));
  Drain();
  mBackend->SetPointer(std::make_pair(window.left + 40, window.top + 30));
  DrawFrame();
  EXPECT_TRUE(IsRed(PresentedAt(41, 31)));
  EXPECT_TRUE(IsBlue(PresentedAt(31, 11)));
}

TEST_F(PlatformDisplayTest, OpeningAWebAddressMinimisesAFullScreenGameFirst) {
  std::vector<std::string> opened;
  bool minimisedFirst = false;
  mPlatform->SetUrlOpener([&](const std::string& address, const std::string&) {
    opened.push_back(address);
    minimisedFirst = mBackend->IsMinimized(mWindow);
    return true;
  });
  Open(640, 480, false);
  mPlatform->OpenURL("https://example.com/a");
  EXPECT_FALSE(minimisedFirst) << "a windowed game stays";
  mPlatform->SetDisplay(640, 480, true);
  Drain();
  mPlatform->OpenURL("https://example.com/b");
  EXPECT_TRUE(minimisedFirst);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
}

// Without a program to open web addresses the log says so, not that the
// address was refused.
TEST_F(PlatformDisplayTest, AWebAddressWithoutALauncherIsLoggedAsSuch) {
  test_support::TempFolder folder("url-log");
  SetLogFile(folder.Path().c_str());
  {
    test_support::ScopedEnv path("PATH", folder.Path().c_str());  // no launcher on it
    mPlatform->OpenURL("https://example.com/a");
    mPlatform->OpenURL("file:///etc/passwd");
  }
  SetLogFile(nullptr);
  const std::string log = folder.Read("logfile.txt");
  EXPECT_NE(log.find("Not opening https://example.com/a: no launcher was found (\"xdg-open\" "
                     "cannot be started)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("https://example.com/a: not a web address"), std::string::npos) << log;
  EXPECT_NE(log.find("Not opening file:///etc/passwd: not a web address"), std::string::npos)
      << log;
}

TEST(FitRectToMonitor, CentresOrKeepsInsideTheNearestMonitor) {
  auto backend = std::make_unique<host::window::MemoryWindowBackend>();
  backend->SetMonitors(
      {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}});
  host::window::WindowSystem windows(std::move(backend));
  struct Case {
    const char* label;
    Rect rect;
    std::uint32_t flags;
    Rect fitted;
  } cases[] = {
      {"centred on the whole monitor", {0, 0, 800, 600}, kFitCentre, {560, 240, 1360, 840}},
      {"centred on the work area",
       {0, 0, 800, 600},
       kFitCentre | kFitWorkArea,
       {560, 220, 1360, 820}},
      {"wider than the monitor: not moved", {10, 10, 2010, 610}, kFitCentre, {10, 10, 2010, 610}},
      {"kept inside", {1500, 900, 2100, 1300}, 0, {1320, 680, 1920, 1080}},
      {"on the second monitor", {3000, -50, 3100, 50}, 0, {3000, 0, 3100, 100}},
      {"off every monitor: the nearest",
       {4000, 100, 4100, 200},
       kFitCentre,
       {2510, 462, 2610, 562}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitRectToMonitor(windows, c.rect, c.flags), c.fitted) << c.label;
}

}  // namespace
