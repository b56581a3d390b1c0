/*
 * Checks how a display is created full screen or in a window, how its frames reach the presenter,
 * and what is logged or returned on failure. The tests run on a simulated machine: a test
 * describes its adapters and modes or injects a fault into a chosen device call, creates the
 * display, then reads the resulting mode, surfaces, log, message boxes and last frame. A changed
 * machine has to be opened before the display is made from it. Faults live in the shared system
 * and not in the display, so they also reach a second display made in the same test.
 */
#include "core/render/display/ddutil.h"

#include "host/display/caps.h"
#include "display_fixture.h"

using host::display::AdapterConfig;
using host::display::DeviceCall;
using host::display::DisplayConfig;
using host::display::DisplayMode;
using host::display::FaultPlan;
using host::display::PixelFormat;
using host::display::Result;

namespace {

// The fixture owns the system, windows and error log that a display works with, so several
// displays in one test share them.
class CDisplayTest : public DisplayFixture {
 protected:
  std::unique_ptr<CDisplay> MakeDisplay() { return std::make_unique<CDisplay>(*mSystem, *mWindows, mErrors); }
};

TEST_F(CDisplayTest, FullScreenDepthFollowsTheModesAndTheVideoMemory) {
  // The logged depth is kept apart from the mode's depth because the two can differ. The log names
  // the request after the drop for small video memory, not the mode found: a request for 24 bits
  // logs 24 but runs at 16, while 32 bits on 8 MiB logs and runs at 16.
  struct Case {
    const char* label;
    std::vector<uint32_t> depths;
    uint64_t videoMemory;
    uint32_t requested;
    uint32_t modeDepth;
    uint32_t loggedDepth;
  } cases[] = {
      {"small video memory drops 32 to 16", {16, 32}, 8u << 20, 32, 16, 16},
      {"16 bits when the requested depth is missing", {32, 16}, 256u << 20, 24, 16, 24},
      {"the requested depth first stops at once", {32, 16}, 256u << 20, 32, 32, 32},
      {"modes below 15 bits are skipped", {8, 32}, 256u << 20, 16, 32, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    AdapterConfig adapter = Adapter(false);
    adapter.videoMemoryTotal = c.videoMemory;
    // A 16-bit mode of another size is present in each case and must not be taken. In the last
    // case 16 bits are asked for, yet the display gets 32, the only usable depth at 800 x 600.
    adapter.modes = {{640, 480, 16, 60}};
    for (uint32_t depth : c.depths) adapter.modes.push_back({800, 600, depth, 60});
    DisplayConfig config = DefaultMachine();
    config.adapters = {adapter};
    Open(config);
    auto display = MakeDisplay();
    ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 800, 600, c.requested, 0), Result::DD_OK);
    const DisplayMode& mode = display->GetDirectDraw()->CurrentMode();
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.bitsPerPixel, c.modeDepth);
    EXPECT_TRUE(Logged("Created screen at " + std::to_string(c.loggedDepth) + " bpp.")) << ReadLog();
    EXPECT_FALSE(display->IsWindowed());
    EXPECT_EQ(display->Bounds(), TRect(0, 0, 800, 600));
    ASSERT_TRUE(display->GetBackBuffer());
    // The back buffer must be the one attached to the front buffer, since a full screen display
    // presents by flipping the two.
    EXPECT_EQ(display->GetBackBuffer(), display->GetFrontBuffer()->AttachedBackBuffer());
  }
}

// The choice depends on the order of the list. Asked for 24 with 32, 24, 16, it holds 32 first,
// then meets 24 and stops before 16. Asked for 24 with 32, 16, it ends with 16. Asked for 16 with
// 32, 24, it keeps 32, since a later depth that is neither the asked one nor 16 does not replace
// the first. When nothing fits, the asked depth comes back unchanged.
TEST(CDisplayModeChoice, TakesTheFirstFittingDepthUntilTheAskedOneOr16BitsComes) {
  struct Case {
    const char* label;
    std::vector<DisplayMode> modes;
    uint32_t asked;
    uint32_t chosen;
  } cases[] = {
      {"the asked depth after the first wins and stops", {{800, 600, 32}, {800, 600, 24}, {800, 600, 16}}, 24, 24},
      {"16 bits replaces the first fitting depth", {{800, 600, 32}, {800, 600, 16}}, 24, 16},
      {"the first fitting depth is kept otherwise", {{800, 600, 32}, {800, 600, 24}}, 16, 32},
      {"the asked depth first stops at once", {{800, 600, 24}, {800, 600, 16}}, 24, 24},
      {"other sizes and 8 bits never fit", {{640, 480, 16}, {800, 600, 8}}, 24, 24},
      {"no modes at all", {}, 32, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDisplay::ChooseModeDepth(c.modes, 800, 600, c.asked), c.chosen) << c.label;
  }
}

TEST_F(CDisplayTest, TheWalkMovesToTheNextDeviceWithAGuid) {
  DisplayConfig config = DefaultMachine();
  // The first adapter lacks 800 x 600, the second has the mode but no GUID, and the third has
  // both.
  config.adapters = {Adapter(false, {{640, 480, 32, 60}}), Adapter(false, {{800, 600, 32, 60}}),
                     Adapter(true, {{800, 600, 32, 60}})};
  Open(config);
  auto display = MakeDisplay();
  ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 800, 600, 32, 0), Result::DD_OK);
  // The default device cannot set the mode; the one without a GUID is passed over.
  EXPECT_TRUE(Logged("Failed to create screen at 32 bpp.")) << ReadLog();
  // Two devices for three adapters: the one without a GUID is never opened, even though it could
  // set the mode.
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::CreateDevice), 2u);
  EXPECT_TRUE(mWindowBackend->MessageBoxes().empty());
}

TEST_F(CDisplayTest, AMachineWithoutAWorkingModeEndsTheWalkWithTheErrorBoxOnlyBeforeTheFirstDisplay) {
  auto display = MakeDisplay();
  ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 1024, 768, 32, 0), Result::DD_OK);

  // The fault stays in force for the rest of the test, so it also hits the fresh display below.
  mSystem->Faults().Inject(DeviceCall::SetDisplayMode, Result::DDERR_UNSUPPORTEDMODE, FaultPlan::kAlways);
  EXPECT_EQ(display->CreateFullScreenDisplay(mWindow, 1024, 768, 32, 0), Result::E_FAIL);
  EXPECT_TRUE(Logged("Failed to create a DirectDraw device after trying all GUIDs")) << ReadLog();
  // The text stops before the line number, so that moving code in ddutil does not break the check.
  EXPECT_NE(ReadLog().find("DX Error:  (0x8876024e), File ddutil, Line "), std::string::npos);
  EXPECT_TRUE(mWindowBackend->MessageBoxes().empty()) << "a display was created before";

  // Whether the box appears depends on the display object: this one has never created a screen, so
  // the same failure now shows it.
  auto fresh = MakeDisplay();
  EXPECT_EQ(fresh->CreateFullScreenDisplay(mWindow, 1024, 768, 32, 0), Result::E_FAIL);
  ASSERT_EQ(mWindowBackend->MessageBoxes().size(), 1u);
  EXPECT_EQ(mWindowBackend->MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(mWindowBackend->MessageBoxes()[0].text,
            "Sorry, but this product isn't compatible with your display. Try using a different display (for "
            "instance, the main display in your laptop), if you have the option.");
}

TEST_F(CDisplayTest, AFrontBufferWithoutAlphaIsTriedAfterTheAlphaOneFails) {
  auto display = MakeDisplay();
  // The fault hits the first surface made, the front buffer with alpha. The second try leaves the
  // alpha flag out, so caps2 ends up as 0.
  mSystem->Faults().Inject(DeviceCall::CreateSurface, Result::DDERR_INVALIDCAPS);
  ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 1024, 768, 32, CDisplay::kAlphaChannel), Result::DD_OK);
  EXPECT_TRUE(Logged("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL"));
  EXPECT_EQ(display->GetFrontBuffer()->Desc().caps2, 0u);
}

TEST_F(CDisplayTest, WindowedDisplaySizesTheWindowUnlessAskedToKeepIt) {
  auto display = MakeDisplay();
  const host::window::Rect before = mWindows->GetWindowRect(mWindow);
  ASSERT_EQ(display->CreateWindowedDisplay(mWindow, host::window::WindowHandle::kNone, 320, 200, true,
                                           CDisplay::kKeepWindowPlacement),
            Result::DD_OK);
  EXPECT_EQ(mWindows->GetWindowRect(mWindow), before);
  EXPECT_TRUE(display->IsWindowed());
  EXPECT_EQ(display->GetBackBuffer()->Width(), 320u);

  // The window starts partly off the screen and at another size. Without the flag, creation moves
  // it to the origin and gives it the display's size.
  mWindows->SetPlacement(mWindow, {-50, -20, 100, 100});
  ASSERT_EQ(display->CreateWindowedDisplay(mWindow, host::window::WindowHandle::kNone, 320, 200, false, 0),
            Result::DD_OK);
  EXPECT_EQ(mWindows->GetWindowRect(mWindow), (host::window::Rect{0, 0, 320, 200}));
  EXPECT_EQ(display->Bounds(), TRect(0, 0, 320, 200));
}

TEST_F(CDisplayTest, WindowedPresentCopiesTheBackBufferIntoTheClientArea) {
  auto display = MakeDisplay();
  ASSERT_EQ(display->CreateWindowedDisplay(mWindow, host::window::WindowHandle::kNone, 640, 480, true,
                                           CDisplay::kKeepWindowPlacement),
            Result::DD_OK);
  // Right and bottom edges are exclusive: the square covers pixels 10 to 19.
  TRect square(10, 10, 20, 20);
  display->GetBackBuffer()->ColorFill(&square, 0x00FF0000u);
  ASSERT_EQ(display->Present(), Result::DD_OK);
  const auto frame = mPresenter->LastFrame();
  ASSERT_EQ(frame.width, 640u);
  EXPECT_EQ(frame.At(15, 15) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(frame.At(5, 5) & 0xFFFFFFu, 0u);

  // A window partly off the screen shows the part that is on it.
  mWindows->SetPlacement(mWindow, {900, 700, 1540, 1180});
  // The display's bounds are brought up to date after each move from outside, before the next
  // present.
  display->UpdateBounds();
  EXPECT_EQ(display->Present(), Result::DD_OK);

  // A window given another size from outside (a tiling window manager)
  // still shows the frame at its own size, for the presenter to scale into
  // the window: its pixels count as the frame's, the mouse's too.
  mWindows->SetPlacement(mWindow, {30, 40, 1310, 1000});
  display->UpdateBounds();
  // The bounds keep the frame's size and take only the window's corner: 30 + 640 = 670 and 40 +
  // 480 = 520, although the window is 1280 x 960.
  EXPECT_EQ(display->Bounds(), TRect(30, 40, 670, 520));
  ASSERT_EQ(display->Present(), Result::DD_OK);
  const auto resized = mPresenter->LastFrame();
  ASSERT_EQ(resized.width, 640u);
  ASSERT_EQ(resized.height, 480u);
  EXPECT_EQ(resized.At(15, 15) & 0xFFFFFFu, 0xFF0000u);
  // Had the frame been stretched to the window, twice its size, the square would cover 20 to 39
  // and this pixel would be red.
  EXPECT_EQ(resized.At(25, 25) & 0xFFFFFFu, 0u);

  // Sized down to a tile at the screen's bottom right corner, the window
  // still shows the whole frame (the frame at the window's corner would
  // reach past the screen, and its part there showed black); the pointer
  // still counts from the window's corner.
  TRect corner(630, 470, 640, 480);
  // A mark in the frame's last ten rows and columns shows whether that corner still arrives once
  // the window is small.
  display->GetBackBuffer()->ColorFill(&corner, 0x0000FF00u);
  mWindows->SetPlacement(mWindow, {704, 528, 1024, 768});
  display->UpdateBounds();
  // The frame is pushed back to end at the screen's edge: 1024 - 640 = 384 and 768 - 480 = 288.
  // The client origin below stays at the window's own corner, so the two must not be used for one
  // another.
  EXPECT_EQ(display->Bounds(), TRect(384, 288, 1024, 768));
  int32_t originX = 0, originY = 0;
  display->GetClientOrigin(originX, originY);
  EXPECT_EQ(originX, 704);
  EXPECT_EQ(originY, 528);
  ASSERT_EQ(display->Present(), Result::DD_OK);
  const auto tile = mPresenter->LastFrame();
  ASSERT_EQ(tile.width, 640u);
  ASSERT_EQ(tile.height, 480u);
  EXPECT_EQ(tile.At(15, 15) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(tile.At(635, 475) & 0xFFFFFFu, 0x00FF00u);
}

TEST_F(CDisplayTest, PresentRetriesWhileStillDrawingAndRestoresLostBuffers) {
  auto display = MakeDisplay();
  // Presenting before a display exists returns an error and must not crash.
  EXPECT_EQ(display->Present(), Result::E_POINTER);
  ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 1024, 768, 32, 0), Result::DD_OK);
  display->GetBackBuffer()->ColorFill(nullptr, 0x0000FF00u);

  mSystem->Faults().Inject(DeviceCall::Flip, Result::DDERR_WASSTILLDRAWING, 3);
  ASSERT_EQ(display->Present(), Result::DD_OK);
  // Three refused flips and the one that succeeds make four calls.
  EXPECT_EQ(mSystem->Faults().CallCount(DeviceCall::Flip), 4u);
  EXPECT_EQ(mPresenter->LastFrame().At(0, 0) & 0xFFFFFFu, 0x00FF00u);

  display->GetDirectDraw()->LoseAllSurfaces();
  // The buffers are restored within this call, but it still returns the loss, so the caller learns
  // that this frame was not shown.
  EXPECT_EQ(display->Present(), Result::DDERR_SURFACELOST);
  EXPECT_EQ(display->GetFrontBuffer()->IsLost(), Result::DD_OK);
  EXPECT_EQ(display->GetBackBuffer()->IsLost(), Result::DD_OK);
}

TEST_F(CDisplayTest, RunningOutOfVideoMemoryIsReportedBeforeTheLogLine) {
  std::string logAtReport = "unset";
  mErrors.SetOutOfVideoMemoryHandler([&] { logAtReport = ReadLog(); });
  auto display = MakeDisplay();
  // The last two arguments let one call through and then fail one: the front buffer is made and
  // the back buffer runs out of memory.
  mSystem->Faults().Inject(DeviceCall::CreateSurface, Result::DDERR_OUTOFVIDEOMEMORY, 1, 1);
  EXPECT_EQ(display->CreateWindowedDisplay(mWindow, host::window::WindowHandle::kNone, 640, 480, true, 0),
            Result::DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(logAtReport.find("DX Error"), std::string::npos);
  EXPECT_NE(ReadLog().find("DX Error:  (0x8876017c), File ddutil, Line "), std::string::npos) << ReadLog();
}

TEST_F(CDisplayTest, AdditionalSurfacesKeepTheirDescription) {
  auto display = MakeDisplay();
  std::unique_ptr<CDisplaySurface> surface;
  EXPECT_EQ(display->CreateSurface(surface, 32, 32, nullptr, nullptr), Result::E_POINTER);
  ASSERT_EQ(display->CreateFullScreenDisplay(mWindow, 1024, 768, 32, 0), Result::DD_OK);
  const PixelFormat format = PixelFormat::kA8R8G8B8;
  ASSERT_EQ(display->CreateSurface(surface, 32, 16, &format, nullptr), Result::DD_OK);
  EXPECT_EQ(surface->Description().width, 32u);
  EXPECT_EQ(surface->Description().format, format);
  // The mask picks out the one flag of interest, as the surface may carry other capabilities too.
  EXPECT_EQ(surface->Description().caps & host::display::surface_caps::kOffscreenPlain,
            host::display::surface_caps::kOffscreenPlain);
  EXPECT_EQ(display->CreateSurface(surface, 0, 16, nullptr, nullptr), Result::E_INVALIDARG);
  // A failed creation also empties the caller's pointer, so the surface made earlier is gone and
  // must not be used.
  EXPECT_EQ(surface, nullptr);
}

}  // namespace
