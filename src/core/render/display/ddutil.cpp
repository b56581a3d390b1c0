/*
 * Opens the display on a DirectDraw device, either as a full-screen flipping chain or as a window
 * fed from an off-screen back buffer, and shows finished frames. Each opening first releases the
 * previous buffers and device, then makes the device, takes a cooperative level and creates the
 * buffers; mWindow and mWindowed change only once the buffers exist. UpdateBounds turns that state
 * into mBounds, and Present copies to mBounds without reading the window again. Additional
 * surfaces are made on the open device.
 */
#include "core/render/display/ddutil.h"

#include <algorithm>

#include "core/platform/log/log.h"
#include "host/display/caps.h"

using host::display::DisplayDevice;
using host::display::PixelFormat;
using host::display::Result;
using host::display::Surface;
using host::display::SurfaceDesc;
namespace caps = host::display::surface_caps;
namespace coop = host::display::cooperative;
namespace blit = host::display::blit_flags;

namespace {

constexpr const char* kDdutilSource = "ddutil";
// Below this much video memory a full-screen display runs at 16 bits.
constexpr uint64_t kLowVideoMemory = 0x1000000;
constexpr uint32_t kLowMemoryDepth = 16;
constexpr uint32_t kLowestModeDepth = 15;
constexpr uint32_t kOptionsMask = 0xFFFF;
constexpr uint32_t kDeviceIndexShift = 16;

constexpr const char* kIncompatibleText =
    "Sorry, but this product isn't compatible with your display. Try using a different display (for "
    "instance, the main display in your laptop), if you have the option.";

host::display::WindowHandle DeviceWindow(host::window::WindowHandle window) {
  return static_cast<host::display::WindowHandle>(window);
}

}  // namespace

// ---- CDisplaySurface

Result CDisplaySurface::Create(DisplayDevice& device, const SurfaceDesc& desc) {
  // A failed call leaves no surface, while mDescription still describes the last one made.
  Destroy();
  Result result = device.CreateSurface(desc, mSurface);
  if (result != Result::DD_OK) {
    mSurface.reset();
    return result;
  }
  mDescription = mSurface->Desc();
  return Result::DD_OK;
}

Result CDisplaySurface::Destroy() {
  mSurface.reset();
  return Result::DD_OK;
}

// ---- CDisplay

CDisplay::CDisplay(host::display::DisplaySystem& system, host::window::WindowSystem& windows,
                   const DxErrorReport& errors)
    : mSystem(system), mWindows(windows), mErrors(errors) {}

// In a destructor the virtual call runs this class's own DestroyObjects, not a derived override.
CDisplay::~CDisplay() { DestroyObjects(); }

Result CDisplay::Report(Result result, int line) const {
  mErrors.Check(result, kDdutilSource, line);
  return result;
}

uint32_t CDisplay::CooperativeExtras() const { return mFpuPreserve ? coop::kFpuPreserve : 0; }

// The buffers go before the device that made them, and the cooperative level returns to normal
// while the device still exists. A second call finds the pointers empty and does nothing. mWindow,
// mWindowed and mBounds keep their last values.
Result CDisplay::DestroyObjects() {
  mBackBuffer.reset();
  mFrontBuffer.reset();
  if (mDirectDraw) {
    mDirectDraw->SetCooperativeLevel(DeviceWindow(mWindow), coop::kNormal);
    mDirectDraw.reset();
  }
  return Result::DD_OK;
}

// The index also counts adapters without a GUID, which the search steps over: if adapter 1 has
// none and adapter 2 has one, indexes 1 and 2 both give adapter 2. On false, adapter is left
// untouched.
bool CDisplay::FindWalkAdapter(uint32_t index, size_t& adapter) const {
  const auto& adapters = mSystem.Adapters();
  for (size_t i = index; i < adapters.size(); ++i) {
    if (adapters[i].hasGuid) {
      adapter = i;
      return true;
    }
  }
  return false;
}

uint32_t CDisplay::ChooseModeDepth(const std::vector<host::display::DisplayMode>& modes, uint32_t width,
                                   uint32_t height, uint32_t depth) {
  // Zero marks that no mode has fitted yet, which is unambiguous because depths below 15 are
  // skipped. Asked for 32 with fitting modes of 24, 16 and 32 bits in that order, chosen goes 24,
  // 16, 32; with just 24 and 16 it ends at 16.
  uint32_t chosen = 0;
  for (const auto& mode : modes) {
    if (mode.width != width || mode.height != height || mode.bitsPerPixel < kLowestModeDepth) {
      continue;
    }
    if (chosen == 0) {
      chosen = mode.bitsPerPixel;
      if (chosen == depth) {
        break;
      }
    } else if (mode.bitsPerPixel == depth) {
      chosen = depth;
      break;
    } else if (mode.bitsPerPixel == kLowMemoryDepth) {
      chosen = kLowMemoryDepth;
    }
  }
  return chosen == 0 ? depth : chosen;
}

// Answers kNextDevice when this device fails and kFailed when no adapter is left for the index.
// What a failed step has built stays until the DestroyObjects at the start of the next step, which
// also runs before the walk gives up.
CDisplay::Attempt CDisplay::TryFullScreenDevice(host::window::WindowHandle window, uint32_t width,
                                                uint32_t height, uint32_t& bitsPerPixel, uint32_t options,
                                                uint32_t index) {
  DestroyObjects();

  size_t adapter = 0;
  if (index > 0 && !FindWalkAdapter(index, adapter)) {
    Log("Failed to create a DirectDraw device after trying all GUIDs");
    if (!mCreated) {
      host::window::MessageBoxStyle style;
      style.icon = host::window::MessageBoxIcon::kError;
      mWindows.ShowMessageBox(window, kIncompatibleText, "Error", style);
    }
    return Attempt::kFailed;
  }
  if (Report(mSystem.CreateDevice(adapter, mDirectDraw), __LINE__) != Result::DD_OK) {
    mDirectDraw.reset();
    return Attempt::kNextDevice;
  }
  // Exclusive control is taken before the buffers are made, since DirectDraw gives a flipping
  // primary surface just to an exclusive full-screen program.
  if (Report(mDirectDraw->SetCooperativeLevel(DeviceWindow(window),
                                              coop::kFullScreen | coop::kExclusive | CooperativeExtras()),
             __LINE__) != Result::DD_OK) {
    return Attempt::kNextDevice;
  }

  host::display::DeviceCapsInfo deviceCaps;
  // The threshold is 16 MiB: a device with 8 MiB that is asked for 32 bits goes on with 16.
  // bitsPerPixel is a reference to the walk's own value, so the lowered depth also holds for later
  // devices. If the caps can't be read, the request stands.
  if (Report(mDirectDraw->GetCaps(deviceCaps), __LINE__) == Result::DD_OK &&
      deviceCaps.videoMemoryTotal < kLowVideoMemory && bitsPerPixel > kLowMemoryDepth) {
    bitsPerPixel = kLowMemoryDepth;
  }

  const std::vector<host::display::DisplayMode> modes = mDirectDraw->EnumDisplayModes();
  const uint32_t depth = ChooseModeDepth(modes, width, height, bitsPerPixel);
  Result result = mDirectDraw->SetDisplayMode(width, height, depth);
  if (result != Result::DD_OK) {
    // An empty mode list proves nothing about the size, so it leaves the flag false. Each device
    // that fails here overwrites the answer of the one before.
    mSizeNotOffered =
        !modes.empty() && std::none_of(modes.begin(), modes.end(), [&](const auto& mode) {
          return mode.width == width && mode.height == height;
        });
    Log("Failed to create screen at %d bpp.", static_cast<int>(bitsPerPixel));
    Report(result, __LINE__);
    return Attempt::kNextDevice;
  }
  Log("Created screen at %d bpp.", static_cast<int>(bitsPerPixel));

  SurfaceDesc front;
  front.caps = caps::kPrimarySurface | caps::kFlip | caps::kComplex | caps::k3DDevice;
  front.caps2 = (options & kAlphaChannel) ? caps::kEnableAlphaChannel : 0;
  result = mDirectDraw->CreateSurface(front, mFrontBuffer, 1);
  if (result != Result::DD_OK) {
    Log("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
    front.caps2 = 0;
    result = mDirectDraw->CreateSurface(front, mFrontBuffer, 1);
    if (Report(result, __LINE__) != Result::DD_OK) {
      return Attempt::kNextDevice;
    }
  }
  mBackBuffer = mFrontBuffer->AttachedBackBuffer();
  if (!mBackBuffer) {
    Report(Result::DDERR_NOTFOUND, __LINE__);
    return Attempt::kNextDevice;
  }

  // mWindowed has to be set before UpdateBounds, which then reads the new mode's size instead of a
  // client area.
  mWindow = window;
  mWindowed = false;
  // The window covers its monitor without a frame while the display is full
  // screen.
  mWindows.SetFullScreen(window, true);
  UpdateBounds();
  mDirectDraw->SetPresentArea(TRect());
  mBackBuffer->ColorFill(nullptr, 0);
  mFrontBuffer->ColorFill(nullptr, 0);
  mCreated = true;
  return Attempt::kDone;
}

Result CDisplay::CreateFullScreenDisplay(host::window::WindowHandle window, uint32_t width, uint32_t height,
                                         uint32_t bitsPerPixel, uint32_t flags) {
  // Flags of 0x00020004 start the walk at device 2 with kAlphaChannel set.
  const uint32_t options = flags & kOptionsMask;
  mSizeNotOffered = false;
  // Each device that fails hands the walk on to the next index, with the
  // depth that the failed one settled on.
  for (uint32_t index = flags >> kDeviceIndexShift;; ++index) {
    // The loop needs no bound of its own: the index grows until no adapter with a GUID is left,
    // and that step answers kFailed.
    switch (TryFullScreenDevice(window, width, height, bitsPerPixel, options, index)) {
      case Attempt::kDone:
        return Result::DD_OK;
      case Attempt::kFailed:
        return Result::E_FAIL;
      case Attempt::kNextDevice:
        break;
    }
  }
}

void CDisplay::PlaceWindow(host::window::WindowHandle window, uint32_t width, uint32_t height) {
  // The window keeps its frame: its outer rectangle grows by what the frame
  // takes around the client area.
  const host::window::Rect outer = mWindows.GetWindowRect(window);
  const host::window::Rect client = mWindows.GetClientRect(window);
  // An outer size of 656 x 519 around a client area of 640 x 480 means a frame of 16 x 39, so a
  // request for 800 x 600 gives an outer size of 816 x 639.
  const int frameWidth = outer.Width() - client.Width();
  const int frameHeight = outer.Height() - client.Height();
  host::window::Rect placed{outer.left, outer.top, outer.left + static_cast<int>(width) + frameWidth,
                            outer.top + static_cast<int>(height) + frameHeight};
  // The desktop is the work area: the window's left and top edges stay on it.
  const int dx = std::max(0, -placed.left);
  const int dy = std::max(0, -placed.top);
  placed = {placed.left + dx, placed.top + dy, placed.right + dx, placed.bottom + dy};
  mWindows.SetPlacement(window, placed);
}

// Uses adapter 0 without a walk. A failure part way can leave the device and the front buffer for
// the next DestroyObjects to release.
Result CDisplay::CreateWindowedDisplay(host::window::WindowHandle window, host::window::WindowHandle clipperWindow,
                                       uint32_t width, uint32_t height, bool backBufferInVideoMemory,
                                       uint32_t flags) {
  DestroyObjects();
  if (mSystem.CreateDevice(0, mDirectDraw) != Result::DD_OK) {
    mDirectDraw.reset();
    return Result::E_FAIL;
  }
  if (mDirectDraw->SetCooperativeLevel(DeviceWindow(window), coop::kNormal | CooperativeExtras()) !=
      Result::DD_OK) {
    return Result::E_FAIL;
  }
  // A window that was full screen gets its frame back first.
  mWindows.SetFullScreen(window, false);
  if (!(flags & kKeepWindowPlacement)) {
    PlaceWindow(window, width, height);
  }

  SurfaceDesc front;
  front.caps = caps::kPrimarySurface;
  Result result = mDirectDraw->CreateSurface(front, mFrontBuffer);
  if (Report(result, __LINE__) != Result::DD_OK) {
    return result;
  }

  SurfaceDesc back;
  back.width = width;
  back.height = height;
  back.caps = caps::kOffscreenPlain | caps::k3DDevice | (backBufferInVideoMemory ? caps::kVideoMemory : 0);
  // Sharing the front buffer's format lets Present copy pixels without converting them. With
  // kAlphaChannel, X8R8G8B8 becomes A8R8G8B8, which has the same pixel size; other formats stay.
  back.format = mFrontBuffer->Format();
  if (flags & kAlphaChannel) {
    back.caps2 = caps::kEnableAlphaChannel;
    if (back.format == PixelFormat::kX8R8G8B8) {
      back.format = PixelFormat::kA8R8G8B8;
    }
  }
  result = mDirectDraw->CreateSurface(back, mBackBuffer);
  if (Report(result, __LINE__) != Result::DD_OK) {
    return result;
  }

  // The window (or the clipper window) is where presented frames appear.
  mWindow = window;
  mWindowed = true;
  (void)clipperWindow;
  UpdateBounds();
  mBackBuffer->ColorFill(nullptr, 0);
  mCreated = true;
  return Result::DD_OK;
}

Result CDisplay::Present() {
  if (!mFrontBuffer || !mBackBuffer) {
    return Result::E_POINTER;
  }
  // Goes round again while the device answers that it is still drawing; other results leave the
  // loop. mBounds isn't read afresh, so a window that moved needs UpdateBounds before its frames
  // land in the right place.
  for (;;) {
    Result result;
    if (mWindowed) {
      // Only the part of the client area that lies on the screen is copied,
      // as a clipper would cut it.
      TRect target;
      target.Intersect(mBounds, mFrontBuffer->Bounds());
      // A window wholly off the screen has nothing to show, which counts as success. Past this
      // test mBounds isn't empty, so the divisions below can't divide by zero.
      if (target.IsEmpty()) {
        return Result::DD_OK;
      }
      const int64_t boundsWidth = mBounds.Width();
      const int64_t boundsHeight = mBounds.Height();
      const int64_t backWidth = mBackBuffer->Width();
      const int64_t backHeight = mBackBuffer->Height();
      // Maps the visible part back into the back buffer, in 64 bits so the products can't
      // overflow. With bounds from -100 to 700, a back buffer 800 wide and a visible part from 0
      // to 700, the source runs from 100 to 800.
      TRect source(static_cast<int32_t>((target.left - mBounds.left) * backWidth / boundsWidth),
                   static_cast<int32_t>((target.top - mBounds.top) * backHeight / boundsHeight),
                   static_cast<int32_t>((target.right - mBounds.left) * backWidth / boundsWidth),
                   static_cast<int32_t>((target.bottom - mBounds.top) * backHeight / boundsHeight));
      if (source.IsEmpty()) {
        return Result::DD_OK;
      }
      result = mFrontBuffer->Blt(&target, mBackBuffer.get(), &source, blit::kWait | blit::kDdFx);
    } else {
      result = mFrontBuffer->Flip();
    }
    // Restoring brings back a surface's memory but not its picture, so the loss is returned for
    // the caller to draw the frame again.
    if (result == Result::DDERR_SURFACELOST) {
      mFrontBuffer->Restore();
      mBackBuffer->Restore();
      return result;
    }
    if (result != Result::DDERR_WASSTILLDRAWING) {
      return result;
    }
  }
}

Result CDisplay::UpdateBounds() {
  if (mWindowed) {
    // The client area at the frame's size: a window that was given another
    // size from outside (a tiling window manager gives a window the size of
    // its tile) shows the frame scaled with its proportions kept, as full
    // screen does, so that its pixels keep counting as the frame's.
    int left = 0;
    int top = 0;
    mWindows.ClientToScreen(mWindow, left, top);
    // Stored before left and top may be clamped below, so the pointer counts from the window's
    // true corner even when mBounds is moved.
    mClientOrigin = {left, top};
    const host::window::Rect client = mWindows.GetClientRect(mWindow);
    const int width = mBackBuffer ? static_cast<int>(mBackBuffer->Width()) : client.Width();
    const int height = mBackBuffer ? static_cast<int>(mBackBuffer->Height()) : client.Height();
    if (mFrontBuffer && (client.Width() != width || client.Height() != height)) {
      // Scaled, the window's pixels are not the frame's: the frame at the
      // window's corner may reach past the screen's edge where the window
      // does not (a small tile at the screen's right), and the part past
      // it would show black. The frame goes where it lies on the screen
      // whole, as near the window's corner as that allows, and the
      // presenter scales all of it into the window.
      const TRect screen = mFrontBuffer->Bounds();
      // The size test keeps the clamp's lower limit at or below its upper one, as std::clamp
      // requires. On a screen 1920 wide, a frame of 800 at left 1500 moves to 1120.
      if (width <= screen.Width()) left = std::clamp(left, screen.left, screen.right - width);
      if (height <= screen.Height()) top = std::clamp(top, screen.top, screen.bottom - height);
    }
    mBounds = TRect(left, top, left + width, top + height);
  } else if (mDirectDraw) {
    const auto& mode = mDirectDraw->CurrentMode();
    mBounds = TRect(0, 0, static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height));
  } else {
    const auto& desktop = mSystem.Config().desktop;
    mBounds = TRect(0, 0, static_cast<int32_t>(desktop.width), static_cast<int32_t>(desktop.height));
  }
  if (!mWindowed) mClientOrigin = {mBounds.left, mBounds.top};
  if (mWindowed && mDirectDraw) {
    mDirectDraw->SetPresentArea(mBounds);
  }
  return Result::DD_OK;
}

void CDisplay::GetClientOrigin(int32_t& x, int32_t& y) {
  UpdateBounds();
  x = mClientOrigin[0];
  y = mClientOrigin[1];
}

// Needs the device, so a caller that wants the desktop mode back calls it before DestroyObjects.
void CDisplay::RestoreDisplayMode() {
  if (mDirectDraw) {
    mDirectDraw->RestoreDisplayMode();
  }
}

Result CDisplay::CreateSurface(std::unique_ptr<CDisplaySurface>& out, uint32_t width, uint32_t height,
                               const PixelFormat* format, const uint32_t* surfaceCaps) {
  // Cleared first, so that out is empty after a failure.
  out.reset();
  if (!mDirectDraw) {
    return Result::E_POINTER;
  }
  SurfaceDesc desc;
  desc.width = width;
  desc.height = height;
  if (format) {
    desc.format = *format;
  } else if (mFrontBuffer) {
    desc.format = mFrontBuffer->Format();
  }
  // Given caps replace the default rather than add to it, so a depth buffer isn't also marked as
  // off-screen plain.
  desc.caps = surfaceCaps ? *surfaceCaps : caps::kOffscreenPlain;
  auto surface = std::make_unique<CDisplaySurface>();
  Result result = surface->Create(*mDirectDraw, desc);
  if (result != Result::DD_OK) {
    return result;
  }
  out = std::move(surface);
  return Result::DD_OK;
}
