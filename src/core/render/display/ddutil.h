#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "core/render/display/dx_error_report.h"
#include "host/display/display_device.h"
#include "host/display/display_system.h"
#include "host/display/surface.h"
#include "host/window/window_system.h"

// An additional surface of the display (the depth buffer, the buffers under
// the software mouse image): the surface and its description as made.
class CDisplaySurface {
 public:
  CDisplaySurface() = default;
  ~CDisplaySurface() { Destroy(); }
  CDisplaySurface(const CDisplaySurface&) = delete;
  CDisplaySurface& operator=(const CDisplaySurface&) = delete;

  // Makes the surface on `device` and keeps the description it was made with.
  host::display::Result Create(host::display::DisplayDevice& device, const host::display::SurfaceDesc& desc);
  // Releases the surface; answers DD_OK.
  host::display::Result Destroy();

  const std::shared_ptr<host::display::Surface>& GetSurface() const { return mSurface; }
  const host::display::SurfaceDesc& Description() const { return mDescription; }
  bool IsColorKeyed() const { return mColorKeyed; }
  void SetColorKeyed(bool keyed) { mColorKeyed = keyed; }

 private:
  std::shared_ptr<host::display::Surface> mSurface;
  host::display::SurfaceDesc mDescription;
  bool mColorKeyed = false;
};

// The screen: the display device and the two buffers a frame is drawn into
// and shown from. Full screen, a flipping front buffer with its attached back
// buffer, found by walking the machine's display devices until one of them
// sets a working mode; windowed, the front buffer and an off-screen back
// buffer that is copied into the window's client area.
class CDisplay {
 public:
  // Options of CreateFullScreenDisplay and CreateWindowedDisplay (the low
  // half of `flags`); the high half of the full-screen flags is the index of
  // the display device to start the walk at.
  static constexpr uint32_t kKeepWindowPlacement = 0x02;
  static constexpr uint32_t kAlphaChannel = 0x04;

  // `windows` owns the windows the display belongs to (their placement, the
  // error box); `errors` receives the failed device calls.
  CDisplay(host::display::DisplaySystem& system, host::window::WindowSystem& windows, const DxErrorReport& errors);
  virtual ~CDisplay();
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  // Keeps the floating-point precision when taking the screen (the
  // "fpuprecision" setting).
  void SetFpuPreserve(bool preserve) { mFpuPreserve = preserve; }

  // Opens the screen full screen at width x height x bitsPerPixel, trying
  // the display devices from the one in the flags' high half onwards. E_FAIL
  // when none of them gives a working mode; the "Error" box is shown then
  // while no display was ever created.
  host::display::Result CreateFullScreenDisplay(host::window::WindowHandle window, uint32_t width,
                                                uint32_t height, uint32_t bitsPerPixel, uint32_t flags);
  // Opens a windowed display with a width x height back buffer; unless
  // kKeepWindowPlacement, the window is sized to that client area and kept
  // inside the desktop.
  host::display::Result CreateWindowedDisplay(host::window::WindowHandle window,
                                              host::window::WindowHandle clipperWindow, uint32_t width,
                                              uint32_t height, bool backBufferInVideoMemory, uint32_t flags);
  // Releases the buffers, gives the screen back and releases the device.
  virtual host::display::Result DestroyObjects();

  // Shows the back buffer: a copy into the window's client area, or a flip.
  // A lost surface restores both buffers and answers DDERR_SURFACELOST.
  host::display::Result Present();
  // Reads the window's client area in screen coordinates (windowed) or the
  // screen's size (full screen): Bounds() is then where the frame lies on
  // the screen (the front buffer), at the frame's size; for a window that
  // shows it scaled, where it lies whole, near the window's corner.
  host::display::Result UpdateBounds();
  // The client area's corner on the screen (windowed; the screen's corner
  // full screen), as UpdateBounds reads it; the point the pointer's frame
  // coordinates count from.
  void GetClientOrigin(int32_t& x, int32_t& y);
  const std::array<int32_t, 2>& ClientOrigin() const { return mClientOrigin; }
  // Returns the screen to the desktop mode.
  void RestoreDisplayMode();

  // Makes an additional surface (off-screen plain unless `caps` is given;
  // the display's format unless `format` is given).
  host::display::Result CreateSurface(std::unique_ptr<CDisplaySurface>& out, uint32_t width, uint32_t height,
                                      const host::display::PixelFormat* format, const uint32_t* caps);

  // The depth to set for width x height when `depth` is asked for: the
  // first fitting mode's depth unless a later mode has `depth` itself or 16
  // bits; `depth` when no mode fits. Modes below 15 bits never fit.
  static uint32_t ChooseModeDepth(const std::vector<host::display::DisplayMode>& modes, uint32_t width,
                                  uint32_t height, uint32_t depth);

  host::display::DisplayDevice* GetDirectDraw() const { return mDirectDraw.get(); }
  const std::shared_ptr<host::display::Surface>& GetFrontBuffer() const { return mFrontBuffer; }
  const std::shared_ptr<host::display::Surface>& GetBackBuffer() const { return mBackBuffer; }
  host::window::WindowHandle GetWindow() const { return mWindow; }
  const TRect& Bounds() const { return mBounds; }
  bool IsWindowed() const { return mWindowed; }
  bool WasCreated() const { return mCreated; }
  // Whether the last full-screen opening failed on a size that no mode of
  // the display offers (it lists modes, none of that size): waiting does
  // not bring such a mode, as it brings back a device another program took.
  bool LastSizeNotOffered() const { return mSizeNotOffered; }

 private:
  enum class Attempt { kDone, kFailed, kNextDevice };
  // One step of the device walk: opens device `index` (0 the default one).
  Attempt TryFullScreenDevice(host::window::WindowHandle window, uint32_t width, uint32_t height,
                              uint32_t& bitsPerPixel, uint32_t options, uint32_t index);
  // The adapter that device index `index` of the walk names, or none.
  bool FindWalkAdapter(uint32_t index, size_t& adapter) const;
  void PlaceWindow(host::window::WindowHandle window, uint32_t width, uint32_t height);
  host::display::Result Report(host::display::Result result, int line) const;
  uint32_t CooperativeExtras() const;

  host::display::DisplaySystem& mSystem;
  host::window::WindowSystem& mWindows;
  const DxErrorReport& mErrors;
  std::unique_ptr<host::display::DisplayDevice> mDirectDraw;
  std::shared_ptr<host::display::Surface> mFrontBuffer;
  std::shared_ptr<host::display::Surface> mBackBuffer;
  host::window::WindowHandle mWindow = host::window::WindowHandle::kNone;
  TRect mBounds;
  std::array<int32_t, 2> mClientOrigin{};
  bool mWindowed = false;
  bool mCreated = false;
  bool mSizeNotOffered = false;
  bool mFpuPreserve = false;
};
