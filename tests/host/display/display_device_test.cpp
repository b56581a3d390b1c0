/*
 * Checks the display layer through its calls: result codes, modes, surfaces, locking, blits,
 * flips, shown frames, planned faults and surface loss. Apart from the result code test, the tests
 * start from a fixture holding a memory presenter, a display system with a fixed configuration and
 * one display device. Tests that need the primary surface first set a cooperative level, and a
 * mode change needs the exclusive full-screen one. Drawing on the primary from the thread that
 * made the device shows a frame at once, so the frame tests set the window's place, fill, and then
 * ask the presenter what it got.
 */
#include <gtest/gtest.h>

#include "device_fixture.h"
#include "host/display/result_codes.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace host::display {
namespace {

// Code, name and failure flag are checked together for every entry, so renumbering or renaming a
// listed result breaks here.
TEST(ResultCodes, KeepTheirNumbersAndNames) {
  const struct {
    Result result;
    uint32_t code;
    const char* name;
  } cases[] = {
      {Result::DD_OK, 0, "DD_OK"},
      {Result::DDERR_SURFACELOST, 0x887601C2u, "DDERR_SURFACELOST"},
      {Result::DDERR_WASSTILLDRAWING, 0x8876021Cu, "DDERR_WASSTILLDRAWING"},
      {Result::DDERR_OUTOFVIDEOMEMORY, 0x8876017Cu, "DDERR_OUTOFVIDEOMEMORY"},
      {Result::DDERR_UNSUPPORTEDMODE, 0x8876024Eu, "DDERR_UNSUPPORTEDMODE"},
      {Result::DDERR_WRONGMODE, 0x8876024Bu, "DDERR_WRONGMODE"},
      {Result::DDERR_EXCLUSIVEMODEALREADYSET, 0x88760245u, "DDERR_EXCLUSIVEMODEALREADYSET"},
      {Result::DDERR_NOEXCLUSIVEMODE, 0x887600E1u, "DDERR_NOEXCLUSIVEMODE"},
      {Result::DDERR_CURRENTLYNOTAVAIL, 0x88760028u, "DDERR_CURRENTLYNOTAVAIL"},
      {Result::DDERR_NOPALETTEATTACHED, 0x8876023Cu, "DDERR_NOPALETTEATTACHED"},
      {Result::D3DERR_SURFACENOTINVIDMEM, 0x887602EBu, "D3DERR_SURFACENOTINVIDMEM"},
      {Result::D3DERR_SCENE_END_FAILED, 0x887602FBu, "D3DERR_SCENE_END_FAILED"},
      {Result::E_FAIL, 0x80004005u, "E_FAIL"},
      {Result::E_POINTER, 0x80004003u, "E_POINTER"},
      {Result::E_INVALIDARG, 0x80070057u, "E_INVALIDARG"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Code(c.result), c.code) << c.name;
    EXPECT_STREQ(ResultName(c.result), c.name);
    // Failure is the top bit of the code: 0 is success, 0x80004005 and 0x887601C2 are failures.
    EXPECT_EQ(Failed(c.result), c.code >= 0x80000000u) << c.name;
  }
  // An unknown code gives an empty string and not a null pointer, which EXPECT_STREQ would tell
  // apart.
  EXPECT_STREQ(ResultName(static_cast<Result>(0x12345678u)), "");
}

// Has no 3-D device or render target of its own; tests make the surfaces they need through Create.
class DisplayDeviceTest : public ::testing::Test {
 protected:
  DisplayDeviceTest() : presenter(std::make_shared<memory::MemoryPresenter>()), system(Config(), presenter) {
    EXPECT_EQ(system.CreateDevice(0, device), Result::DD_OK);
  }

  // Static, because the constructor calls it while the members are still being initialised.
  static DisplayConfig Config() {
    DisplayConfig c;
    AdapterConfig a = DefaultAdapter();
    // Several tests count on this list: three modes share 800 x 600, and 640 x 480 is left out so
    // that asking for it fails.
    a.modes = {{800, 600, 16, 60}, {800, 600, 24, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}};
    // 8 MiB, small enough that a single 2048 x 2048 texture at 4 bytes a pixel (16 MiB) does not
    // fit.
    a.videoMemoryTotal = 8u << 20;
    c.adapters.push_back(a);
    AdapterConfig broken = DefaultAdapter();
    broken.hasGuid = true;
    // This adapter is listed at index 1 but refuses to make a device, which is a different failure
    // from an index past the end.
    broken.canCreate = false;
    c.adapters.push_back(broken);
    c.desktop = {1024, 768, 32, 60};
    return c;
  }

  // Returns the pointer even when the result was not the expected one, and a refused request
  // leaves it null, so tests that go on to use a primary surface assert on it first.
  std::shared_ptr<Surface> Create(SurfaceDesc desc, Result expected = Result::DD_OK, uint32_t backBuffers = 0) {
    std::shared_ptr<Surface> s;
    EXPECT_EQ(device->CreateSurface(desc, s, backBuffers), expected);
    return s;
  }

  // Declared before system, whose initialiser takes it.
  std::shared_ptr<memory::MemoryPresenter> presenter;
  DisplaySystem system;
  std::unique_ptr<DisplayDevice> device;
};

TEST_F(DisplayDeviceTest, AdaptersAndModesComeFromTheConfiguration) {
  ASSERT_EQ(system.Adapters().size(), 2u);
  std::unique_ptr<DisplayDevice> other;
  // Index 1 exists but cannot create, index 2 is past the last adapter; the two codes keep these
  // cases apart, and neither may set the output pointer.
  EXPECT_EQ(system.CreateDevice(1, other), Result::E_FAIL);
  EXPECT_EQ(system.CreateDevice(2, other), Result::E_INVALIDARG);
  EXPECT_EQ(other, nullptr);
  // Zero depth and refresh rate match anything, so the filter finds the 16-, 24- and 32-bit modes
  // at 800 x 600 and leaves out 1024 x 768. The 16-bit one comes first, as configured.
  const DisplayMode filter{800, 600, 0, 0};
  const auto modes = device->EnumDisplayModes(&filter);
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].bitsPerPixel, 16u);
  DeviceCapsInfo caps;
  device->GetCaps(caps);
  EXPECT_EQ(caps.videoMemoryTotal, 8u << 20);
}

TEST_F(DisplayDeviceTest, ModeChangesNeedExclusiveModeAndLoseSurfaces) {
  // Made before any mode change, so that there is a surface to lose.
  auto plain = Create({64, 64, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain});
  EXPECT_EQ(device->SetDisplayMode(800, 600, 32), Result::DDERR_NOEXCLUSIVEMODE);
  // Full screen is refused without the exclusive flag; the next line passes both.
  EXPECT_EQ(device->SetCooperativeLevel(1, cooperative::kFullScreen), Result::E_INVALIDARG);
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive), Result::DD_OK);
  // Exclusive mode is held by now, so this failure comes from the mode missing in the configured
  // list.
  EXPECT_EQ(device->SetDisplayMode(640, 480, 32), Result::DDERR_UNSUPPORTEDMODE);
  ASSERT_EQ(device->SetDisplayMode(800, 600, 16), Result::DD_OK);
  DisplayModeDesc mode;
  device->GetDisplayMode(mode);
  EXPECT_EQ(mode.width, 800u);
  EXPECT_EQ(mode.pixelFormat.bitCount, 16u);
  // The 16-bit mode is 5-6-5, with red in the top five bits.
  EXPECT_EQ(mode.pixelFormat.redMask, 0xF800u);
  LockedArea area;
  // The mode change has lost even an off-screen surface that was never shown. It stays lost until
  // it is restored.
  EXPECT_EQ(plain->Lock(nullptr, area), Result::DDERR_SURFACELOST);
  EXPECT_EQ(plain->IsLost(), Result::DDERR_SURFACELOST);
  EXPECT_EQ(device->RestoreAllSurfaces(), Result::DD_OK);
  EXPECT_EQ(plain->IsLost(), Result::DD_OK);
  // Goes back to the configured desktop mode, 1024 x 768, and not to a mode set earlier.
  EXPECT_EQ(device->RestoreDisplayMode(), Result::DD_OK);
  device->GetDisplayMode(mode);
  EXPECT_EQ(mode.width, 1024u);
}

TEST_F(DisplayDeviceTest, BadSurfaceRequestsFailWithoutASurface) {
  // The oversized case would take only 20000 x 10 x 4 = 800,000 bytes, so it is the width that is
  // refused, not the memory. The large texture has allowed dimensions but needs 16 MiB of the 8
  // there are. The primary leaves its size at 0 x 0, which is no error for it: its refusal is
  // about the cooperative level.
  const struct {
    const char* label;
    SurfaceDesc desc;
    Result expected;
  } cases[] = {
      {"zero width", {0, 10, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain}, Result::E_INVALIDARG},
      {"oversized", {20000, 10, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain}, Result::E_INVALIDARG},
      {"depth format without depth caps", {8, 8, PixelFormat::kZ16, surface_caps::kOffscreenPlain},
       Result::DDERR_INVALIDPIXELFORMAT},
      {"more than the video memory", {2048, 2048, PixelFormat::kA8R8G8B8, surface_caps::kTexture},
       Result::DDERR_OUTOFVIDEOMEMORY},
      {"primary without a cooperative level", {0, 0, PixelFormat::kX8R8G8B8, surface_caps::kPrimarySurface},
       Result::DDERR_NOCOOPERATIVELEVELSET},
  };
  for (const auto& c : cases) {
    // A fresh pointer for each case, so a surface from an earlier one cannot hide a wrong result.
    std::shared_ptr<Surface> s;
    EXPECT_EQ(device->CreateSurface(c.desc, s), c.expected) << c.label;
    EXPECT_EQ(s, nullptr) << c.label;
  }
  // System memory does not count against video memory.
  Create({2048, 2048, PixelFormat::kA8R8G8B8, surface_caps::kOffscreenPlain | surface_caps::kSystemMemory});
}

TEST_F(DisplayDeviceTest, VideoMemoryComesBackWhenASurfaceGoes) {
  DeviceCapsInfo before, during, after;
  device->GetCaps(before);
  {
    // The surface lives only to the end of this block; dropping its last reference is what gives
    // the memory back.
    auto s = Create({256, 256, PixelFormat::kA8R8G8B8, surface_caps::kTexture});
    device->GetCaps(during);
  }
  device->GetCaps(after);
  // Exactly width * height * bytes per pixel, 262,144 here, so accounting that adds padding or a
  // header would fail.
  EXPECT_EQ(before.videoMemoryFree - during.videoMemoryFree, 256u * 256u * 4u);
  EXPECT_EQ(after.videoMemoryFree, before.videoMemoryFree);
}

TEST_F(DisplayDeviceTest, LockingGivesPitchAndRefusesMisuse) {
  auto s = Create({10, 4, PixelFormat::kR5G6B5, surface_caps::kOffscreenPlain});
  LockedArea area;
  EXPECT_EQ(s->Unlock(), Result::DDERR_NOTLOCKED);
  // Right and bottom are exclusive. The first rectangle ends at 12 on a surface 10 wide, the
  // second has left equal to right, the third has left 5 beyond right 2. All are refused rather
  // than clipped or swapped.
  const TRect outside(8, 0, 12, 2), empty(3, 3, 3, 4), inverted(5, 1, 2, 3);
  EXPECT_EQ(s->Lock(&outside, area), Result::DDERR_INVALIDRECT);
  EXPECT_EQ(s->Lock(&empty, area), Result::DDERR_INVALIDRECT);
  EXPECT_EQ(s->Lock(&inverted, area), Result::DDERR_INVALIDRECT);
  const TRect part(2, 1, 4, 3);
  ASSERT_EQ(s->Lock(&part, area), Result::DD_OK);
  // The pitch is that of the whole surface row, 10 pixels * 2 bytes, although only two columns are
  // locked.
  EXPECT_EQ(area.pitch, 20);
  // The pointer starts at the rectangle's own corner: row 1, then 2 pixels * 2 bytes.
  EXPECT_EQ(area.bits, s->Row(1) + 4);
  // One lock at a time: until Unlock, a second lock and a fill both answer busy.
  EXPECT_EQ(s->Lock(nullptr, area), Result::DDERR_SURFACEBUSY);
  EXPECT_EQ(s->ColorFill(nullptr, 0), Result::DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(), Result::DD_OK);
}

TEST_F(DisplayDeviceTest, BlitsCopyStretchConvertAndFill) {
  auto src = Create({4, 2, PixelFormat::kA8R8G8B8, surface_caps::kOffscreenPlain});
  auto dst = Create({8, 4, PixelFormat::kR5G6B5, surface_caps::kOffscreenPlain});
  const uint32_t pixels[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,
                              0xFF000000, 0xFF808080, 0xFFFF00FF, 0xFF00FFFF};
  LockedArea area;
  ASSERT_EQ(src->Lock(nullptr, area), Result::DD_OK);
  // Four pixels of 4 bytes make a row; the second is placed by the pitch, which need not equal 16.
  std::memcpy(area.bits, pixels, 16);
  std::memcpy(area.bits + area.pitch, pixels + 4, 16);
  src->Unlock();
  ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, blit_flags::kWait), Result::DD_OK);
  // Doubled in both directions, converted to 5-6-5 and widened back.
  const auto out = dst->ReadArgb();
  // The output is indexed as y * 8 + x. Source pixel (0, 0) covers x 0 and 1, so red appears twice
  // before green starts at x 2.
  EXPECT_EQ(out[0], 0xFFFF0000u);
  EXPECT_EQ(out[1], 0xFFFF0000u);
  EXPECT_EQ(out[2], 0xFF00FF00u);
  EXPECT_EQ(out[8 * 3 + 7], 0xFF00FFFFu);
  // This is (2, 2), from source pixel (1, 1). Red and blue go 0x80 >> 3 = 16 and widen to 16 << 3
  // | 16 >> 2 = 0x84; green keeps six bits, 0x80 >> 2 = 32, and widens to 32 << 2 | 32 >> 4 =
  // 0x82.
  EXPECT_EQ(out[8 * 2 + 2], 0xFF848284u);  // 0x80 grey through 5-6-5
  const TRect fill(1, 1, 3, 2);
  // The fill value is in the destination's own format: 0x001F is full blue in 5-6-5 and reads back
  // as 0xFF0000FF.
  ASSERT_EQ(dst->Blt(&fill, nullptr, nullptr, blit_flags::kColorFill, 0x001F), Result::DD_OK);
  EXPECT_EQ(dst->ReadArgb()[8 + 1], 0xFF0000FFu);
  // Fast blits must fit inside the destination.
  EXPECT_EQ(dst->BltFast(6, 0, *src, nullptr), Result::DDERR_INVALIDRECT);
  EXPECT_EQ(dst->BltFast(-1, 0, *src, nullptr), Result::DDERR_INVALIDRECT);
  // The 4 x 2 source ends exactly at the 8 x 4 corner, the last position that fits; at x 6 it
  // would have reached 10.
  EXPECT_EQ(dst->BltFast(4, 2, *src, nullptr), Result::DD_OK);
  // Blt does not clip either: right edge 9 is one past the width of 8.
  const TRect bad(0, 0, 9, 1);
  EXPECT_EQ(dst->Blt(&bad, src.get(), nullptr, 0), Result::DDERR_INVALIDRECT);
}

TEST_F(DisplayDeviceTest, FlipSwapsFrontAndBackAndShowsTheFrame) {
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kFullScreen | cooperative::kExclusive), Result::DD_OK);
  ASSERT_EQ(device->SetDisplayMode(800, 600, 32), Result::DD_OK);
  SurfaceDesc desc;
  desc.caps = surface_caps::kPrimarySurface | surface_caps::kFlip | surface_caps::kComplex | surface_caps::k3DDevice;
  // The description gives no size, so both buffers take the 800 x 600 of the display mode.
  auto front = Create(desc, Result::DD_OK, 1);
  ASSERT_NE(front, nullptr);
  // Only one primary may exist at a time, and front is still alive.
  Create(desc, Result::DDERR_PRIMARYSURFACEALREADYEXISTS);
  auto back = front->AttachedBackBuffer();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Width(), 800u);
  front->ColorFill(nullptr, 0x111111);
  back->ColorFill(nullptr, 0x222222);
  // Counted after the fills, since filling the primary shows a frame by itself and would hide a
  // flip that showed none.
  const size_t shownBefore = presenter->FramesShown();
  // The flip exchanges the pixels behind the two surfaces; the pointers keep their roles, so front
  // now reads the colour written to back.
  ASSERT_EQ(front->Flip(), Result::DD_OK);
  EXPECT_EQ(front->ReadArgb()[0], 0xFF222222u);
  EXPECT_EQ(back->ReadArgb()[0], 0xFF111111u);
  EXPECT_GT(presenter->FramesShown(), shownBefore);
  const auto frame = presenter->LastFrame();
  ASSERT_EQ(frame.width, 800u);
  EXPECT_EQ(frame.At(10, 10), 0xFF222222u);
  // The back buffer cannot start a flip, only the front of the chain can.
  EXPECT_EQ(back->Flip(), Result::DDERR_NOTFLIPPABLE);
  // The kept frame written as a PNG file reads back the same.
  const std::string path = "presented_frame.png";
  ASSERT_TRUE(presenter->SaveLastFrame(path));
  memory::Picture saved;
  ASSERT_TRUE(memory::ReadPng(path, saved));
  EXPECT_EQ(saved.pixels, frame.pixels);
  std::remove(path.c_str());
}

TEST_F(DisplayDeviceTest, ChangesFromAnotherThreadAreShownWhenPending) {
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kNormal), Result::DD_OK);
  SurfaceDesc desc;
  desc.caps = surface_caps::kPrimarySurface;
  auto front = Create(desc);
  ASSERT_NE(front, nullptr);
  const size_t before = presenter->FramesShown();
  // Joined before the count is read, so the unchanged count does not depend on timing: the fill is
  // done but left pending.
  std::thread([&] { front->ColorFill(nullptr, 0x123456); }).join();
  EXPECT_EQ(presenter->FramesShown(), before);
  device->PresentPending();
  // Exactly one more frame, shown by the thread that made the device when it asks for pending
  // changes.
  EXPECT_EQ(presenter->FramesShown(), before + 1);
  EXPECT_EQ(presenter->LastFrame().At(0, 0), 0xFF123456u);
}

// A window shows its place of the desktop-sized primary surface. Partly off
// the screen, the window's frame keeps the window's size: its part on the
// screen is at its own place in it, the rest is black, nothing is scaled.
TEST_F(DisplayDeviceTest, AWindowPartlyOffTheScreenShowsItsPartOnTheScreenInPlace) {
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kNormal), Result::DD_OK);
  SurfaceDesc desc;
  desc.caps = surface_caps::kPrimarySurface;
  auto front = Create(desc);
  ASSERT_NE(front, nullptr);
  // Windowed, the primary has the desktop's size, so positions on it are screen positions.
  ASSERT_EQ(front->Width(), 1024u);
  // Red where the window's corner lies on the desktop; the window is
  // 800 x 600 at (900, 700), so 124 x 68 of it is on the 1024 x 768 screen.
  front->ColorFill(nullptr, 0x000000FF);
  const TRect corner(900, 700, 1024, 768);
  // Set before the corner is filled, because the frame shown by that fill is cut from the place
  // known at that moment.
  device->SetPresentArea(TRect(900, 700, 1700, 1300));
  front->ColorFill(&corner, 0x00FF0000);
  const auto frame = presenter->LastFrame();
  ASSERT_EQ(frame.width, 800u);
  ASSERT_EQ(frame.height, 600u);
  EXPECT_EQ(frame.At(0, 0) & 0xFFFFFFu, 0xFF0000u);
  // The last pixel on the screen: 1024 - 900 = 124 columns and 768 - 700 = 68 rows, so (123, 67)
  // is red while x 124 or y 68 is already black. The masks drop alpha and compare colour only.
  EXPECT_EQ(frame.At(123, 67) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(frame.At(124, 0) & 0xFFFFFFu, 0u);
  EXPECT_EQ(frame.At(0, 68) & 0xFFFFFFu, 0u);
  EXPECT_EQ(frame.At(799, 599) & 0xFFFFFFu, 0u);
  // Off the screen to the left and above: the part on it keeps its place
  // at the window's right and bottom.
  device->SetPresentArea(TRect(-700, -500, 100, 100));
  front->ColorFill(nullptr, 0x0000FF00);
  const auto shifted = presenter->LastFrame();
  ASSERT_EQ(shifted.width, 800u);
  // The screen's corner (0, 0) lies at (700, 500) in this window, so the pixel diagonally before
  // it is still off the screen.
  EXPECT_EQ(shifted.At(699, 499) & 0xFFFFFFu, 0u);
  EXPECT_EQ(shifted.At(700, 500) & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(shifted.At(799, 599) & 0xFFFFFFu, 0x00FF00u);
  // A window far larger than any screen keeps only its part on the screen.
  device->SetPresentArea(TRect(0, 0, 5000, 5000));
  front->ColorFill(nullptr, 0x000000FF);
  // Here the frame gives up the window's 5000 x 5000 and shrinks to the screen's own size.
  EXPECT_EQ(presenter->LastFrame().width, 1024u);
  EXPECT_EQ(presenter->LastFrame().height, 768u);
}

// The presenter keeps the last four frames, each with its own size and
// pixels, however often it shows frames of other sizes in between: a window
// partly off the screen is black beyond it in every kept frame, not what an
// older frame had there.
TEST_F(DisplayDeviceTest, KeptFramesHoldTheirOwnSizesAndPixels) {
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kNormal), Result::DD_OK);
  SurfaceDesc desc;
  desc.caps = surface_caps::kPrimarySurface;
  auto front = Create(desc);
  ASSERT_NE(front, nullptr);
  // Eight frames, twice what is kept, in three sizes: 1024 x 768, 640 x 480 and 800 x 600. Storage
  // reused from an earlier frame therefore has held another size and colour, and any leftovers
  // would show.
  const struct {
    TRect place;
    uint32_t colour;
  } shown[] = {
      {{0, 0, 1024, 768}, 0x00FF0000},      {{0, 0, 640, 480}, 0x000000FF},
      {{0, 0, 1024, 768}, 0x00FFFFFF},      {{900, 700, 1700, 1300}, 0x0000FF00},
      {{0, 0, 640, 480}, 0x00654321},       {{900, 700, 1700, 1300}, 0x00123456},
      {{0, 0, 1024, 768}, 0x00ABCDEF},      {{900, 700, 1700, 1300}, 0x00FEDCBA},
  };
  for (const auto& s : shown) {
    // The place comes first, then the fill; it is the fill that shows the frame checked below.
    device->SetPresentArea(s.place);
    front->ColorFill(nullptr, s.colour);
  }
  ASSERT_EQ(presenter->FramesKept(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // Frame 0 is the oldest one kept, so the four frames match entries 4 to 7.
    const auto& s = shown[4 + i];
    const memory::Picture frame = presenter->Frame(i);
    ASSERT_EQ(frame.width, static_cast<uint32_t>(s.place.Width())) << i;
    ASSERT_EQ(frame.height, static_cast<uint32_t>(s.place.Height())) << i;
    ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(frame.width) * frame.height) << i;
    EXPECT_EQ(frame.At(0, 0) & 0xFFFFFFu, s.colour) << i;
    // The windows at x 900 have their bottom right corner beyond the screen, where black is
    // expected; the others lie wholly on it and carry the fill colour up to the corner.
    const bool offTheScreen = s.place.left == 900;
    EXPECT_EQ(frame.At(frame.width - 1, frame.height - 1) & 0xFFFFFFu, offTheScreen ? 0u : s.colour)
        << i;
  }
  uint32_t lastCorner = 0;
  // The frame is only passed to the callback, so the value needed afterwards is copied out to a
  // local.
  presenter->ReadLastFrame([&](const memory::Picture& frame) { lastCorner = frame.At(0, 0); });
  EXPECT_EQ(lastCorner & 0xFFFFFFu, 0xFEDCBAu);
}

// A window's place may lie anywhere on the 32-bit desktop, its edges
// further apart than 32 bits count: the frame is its part on the screen
// (in place when the whole window fits in a frame), and a window wholly
// off the screen shows nothing.
TEST_F(DisplayDeviceTest, AWindowAtTheDesktopsFarEdgesShowsItsPartOnTheScreen) {
  ASSERT_EQ(device->SetCooperativeLevel(1, cooperative::kNormal), Result::DD_OK);
  SurfaceDesc desc;
  desc.caps = surface_caps::kPrimarySurface;
  auto front = Create(desc);
  ASSERT_NE(front, nullptr);
  // The first place is 2^32 - 1 wide, which overflows a 32-bit subtraction. The place from -5
  // shows the two rules apart: it is too large for a frame, so only the screen part is kept and
  // red starts at 0, not 5. The one from -100 to 100 fits, so its frame is 200 wide with red from
  // column 100.
  const struct {
    TRect place;
    uint32_t width, height;  // 0 x 0: no frame
    uint32_t redX;           // where the screen's left edge is in the frame
  } cases[] = {
      {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 1024, 768, 0},
      {{INT32_MIN, 0, 100, 100}, 100, 100, 0},
      {{-5, -5, INT32_MAX, INT32_MAX}, 1024, 768, 0},
      {{0, 0, INT32_MAX, 10}, 1024, 10, 0},
      {{-100, 0, 100, 10}, 200, 10, 100},
      {{INT32_MAX - 1, 0, INT32_MAX, 1}, 0, 0, 0},
      {{INT32_MIN, 0, INT32_MIN + 10, 768}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string label = std::to_string(c.place.left) + "," + std::to_string(c.place.top) + " - " +
                              std::to_string(c.place.right) + "," + std::to_string(c.place.bottom);
    // Taken before the fill, because LastFrame would still return the previous case's frame when
    // nothing new is shown.
    const size_t shown = presenter->FramesShown();
    device->SetPresentArea(c.place);
    front->ColorFill(nullptr, 0x00FF0000);
    if (c.width == 0) {
      EXPECT_EQ(presenter->FramesShown(), shown) << label;
      continue;
    }
    const auto frame = presenter->LastFrame();
    ASSERT_EQ(frame.width, c.width) << label;
    ASSERT_EQ(frame.height, c.height) << label;
    EXPECT_EQ(frame.At(c.redX, 0) & 0xFFFFFFu, 0xFF0000u) << label;
    EXPECT_EQ(frame.At(c.width - 1, c.height - 1) & 0xFFFFFFu, 0xFF0000u) << label;
    // Only a frame that keeps its off-screen part has a column left of the screen's edge, and that
    // column must be black.
    if (c.redX > 0) {
      EXPECT_EQ(frame.At(c.redX - 1, 0) & 0xFFFFFFu, 0u) << label;
    }
  }
}

// Every planned fault answers its code, the planned number of times, after
// the calls it lets through.
TEST_F(DisplayDeviceTest, PlannedFaultsAnswerTheChosenCode) {
  auto s = Create({8, 8, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain});
  FaultPlan& faults = system.Faults();
  LockedArea area;
  // Fail twice after letting one call through: lock 1 works, locks 2 and 3 answer the code, lock 4
  // works again.
  faults.Inject(DeviceCall::Lock, Result::DDERR_WASSTILLDRAWING, 2, 1);
  EXPECT_EQ(s->Lock(nullptr, area), Result::DD_OK);
  // Without this the next lock could be refused because the surface is already locked. The two
  // failed locks take no lock, so they need no Unlock.
  s->Unlock();
  EXPECT_EQ(s->Lock(nullptr, area), Result::DDERR_WASSTILLDRAWING);
  EXPECT_EQ(s->Lock(nullptr, area), Result::DDERR_WASSTILLDRAWING);
  EXPECT_EQ(s->Lock(nullptr, area), Result::DD_OK);
  s->Unlock();

  // Pairs each call with a code and a way to make it. ColorFill stands under Blt because a fill is
  // subject to the same planned fault.
  const struct {
    DeviceCall call;
    Result code;
    std::function<Result()> run;
  } cases[] = {
      {DeviceCall::CreateSurface, Result::DDERR_OUTOFVIDEOMEMORY,
       [&] {
         std::shared_ptr<Surface> t;
         return device->CreateSurface({4, 4, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain}, t);
       }},
      {DeviceCall::SetDisplayMode, Result::DDERR_UNSUPPORTEDMODE, [&] { return device->SetDisplayMode(800, 600, 32); }},
      {DeviceCall::TestCooperativeLevel, Result::DDERR_WRONGMODE, [&] { return device->TestCooperativeLevel(); }},
      {DeviceCall::RestoreAllSurfaces, Result::DDERR_WRONGMODE, [&] { return device->RestoreAllSurfaces(); }},
      {DeviceCall::GetFlipStatus, Result::DDERR_WASSTILLDRAWING,
       [&] { return s->GetFlipStatus(flip_status::kIsFlipDone); }},
      {DeviceCall::Blt, Result::DDERR_SURFACELOST, [&] { return s->ColorFill(nullptr, 0); }},
      {DeviceCall::IsLost, Result::DDERR_SURFACELOST, [&] { return s->IsLost(); }},
      {DeviceCall::QueryDirect3D, Result::E_FAIL, [&] { return device->QueryDirect3D(); }},
      {DeviceCall::Create3DDevice, Result::D3DERR_SURFACENOTINVIDMEM,
       [&] {
         std::unique_ptr<raster::RasterDevice> d;
         return device->Create3DDevice(0, s, d);
       }},
  };
  for (const auto& c : cases) {
    faults.Inject(c.call, c.code, FaultPlan::kAlways);
    // Run twice to show that a fault planned with kAlways is not used up by the first call.
    EXPECT_EQ(c.run(), c.code) << DeviceCallName(c.call);
    EXPECT_EQ(c.run(), c.code) << DeviceCallName(c.call);
    faults.Clear(c.call);
    // Only the planned code must be gone, success is not required: SetDisplayMode still fails
    // here, as no exclusive mode was set.
    EXPECT_NE(c.run(), c.code) << DeviceCallName(c.call);
  }
  // With the count and delay left at their defaults the fault hits the very next call once, so the
  // second attempt succeeds.
  faults.Inject(DeviceCall::CreateDevice, Result::E_OUTOFMEMORY);
  std::unique_ptr<DisplayDevice> other;
  EXPECT_EQ(system.CreateDevice(0, other), Result::E_OUTOFMEMORY);
  EXPECT_EQ(system.CreateDevice(0, other), Result::DD_OK);
}

TEST_F(DisplayDeviceTest, LostSurfacesRefuseWorkUntilRestored) {
  auto s = Create({8, 8, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain});
  auto other = Create({8, 8, PixelFormat::kX8R8G8B8, surface_caps::kOffscreenPlain});
  s->ColorFill(nullptr, 0xABCDEF);
  // Loses the surfaces without a mode change, the destination of the blit below as well as its
  // source.
  device->LoseAllSurfaces();
  LockedArea area;
  EXPECT_EQ(s->Lock(nullptr, area), Result::DDERR_SURFACELOST);
  EXPECT_EQ(other->Blt(nullptr, s.get(), nullptr, 0), Result::DDERR_SURFACELOST);
  EXPECT_EQ(s->Restore(), Result::DD_OK);
  // Restore brings back usable memory but not the contents: the surface reads black, so whoever
  // restores it has to draw it again.
  EXPECT_EQ(s->ReadArgb()[0], 0xFF000000u);  // the pixels did not survive
  EXPECT_EQ(s->Lock(nullptr, area), Result::DD_OK);
  s->Unlock();
}

}  // namespace
}  // namespace host::display
