#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "base/math/rect.h"
#include "host/display/display_config.h"
#include "host/display/fault_plan.h"
#include "host/display/presenter.h"
#include "host/display/result_codes.h"
#include "host/display/surface.h"

namespace host::display {

namespace raster {
class RasterDevice;
}

// The display mode as a surface description: size, refresh and pixel format.
struct DisplayModeDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  PixelFormatDesc pixelFormat;
};

// What the device reports of itself.
struct DeviceCapsInfo {
  uint64_t videoMemoryTotal = 0;
  uint64_t videoMemoryFree = 0;
};

// An opaque window identity for the cooperative level.
using WindowHandle = uintptr_t;

// The display device of one adapter: cooperative level, display modes,
// surfaces (the front buffer with its back buffer, off-screen surfaces,
// textures and depth buffers) and the 3-D devices that draw into them.
// Made by DisplaySystem::CreateDevice; surfaces it made stay valid after it
// is gone. Every call can be made to fail on purpose through the system's
// FaultPlan.
class DisplayDevice {
 public:
  DisplayDevice(std::shared_ptr<DeviceShared> shared, const AdapterConfig& adapter, const DisplayConfig& config,
                std::shared_ptr<Presenter> presenter);
  ~DisplayDevice();
  DisplayDevice(const DisplayDevice&) = delete;
  DisplayDevice& operator=(const DisplayDevice&) = delete;

  // Normal (windowed) or exclusive full-screen access (cooperative:: bits).
  // Full screen without exclusive, or exclusive without full screen, is
  // E_INVALIDARG.
  Result SetCooperativeLevel(WindowHandle window, uint32_t flags);
  uint32_t CooperativeLevel() const { return mCooperative; }
  // DD_OK while this device may use the screen.
  Result TestCooperativeLevel();

  // The adapter's modes; with a filter, those of its size (and depth when
  // its bitsPerPixel is not 0).
  std::vector<DisplayMode> EnumDisplayModes(const DisplayMode* filter = nullptr) const;
  // Needs exclusive mode (DDERR_NOEXCLUSIVEMODE); a mode not in the list is
  // DDERR_UNSUPPORTEDMODE. A change of mode loses every surface.
  Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate = 0);
  // Back to the desktop mode.
  Result RestoreDisplayMode();
  Result GetDisplayMode(DisplayModeDesc& out) const;
  const DisplayMode& CurrentMode() const { return mMode; }

  Result GetCaps(DeviceCapsInfo& out) const;
  Result GetDeviceIdentifier(DeviceIdentifier& out);
  Result GetMonitorFrequency(uint32_t& out) const;

  // Creates a surface. The front buffer (surface_caps::kPrimarySurface) takes
  // the display mode's size and format (A8R8G8B8 with kEnableAlphaChannel);
  // with kFlip | kComplex and backBufferCount 1 it gets an attached back
  // buffer. A zero or oversized side is E_INVALIDARG, a colour format that
  // the display cannot show DDERR_INVALIDPIXELFORMAT, video memory that runs
  // out DDERR_OUTOFVIDEOMEMORY.
  Result CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out, uint32_t backBufferCount = 0);
  std::shared_ptr<Surface> FrontBuffer() const { return mFront.lock(); }

  Result RestoreAllSurfaces();
  Result FlipToGDISurface();
  Result WaitForVerticalBlank();
  // Marks every surface lost, as when another program takes the screen.
  void LoseAllSurfaces();

  // The part of the front buffer that the presenter shows (the window's
  // client area in windowed mode); the whole front buffer when empty.
  void SetPresentArea(const TRect& area) { mPresentArea = area; }
  // Shows the front buffer when another thread changed it since it was last
  // shown. Call on the thread that made the device.
  void PresentPending();

  // Direct3D: DD_OK when the 3-D interface is available.
  Result QueryDirect3D();
  const std::vector<Device3DDesc>& Enum3DDevices() const { return mAdapter.devices3d; }
  const std::vector<PixelFormat>& EnumZBufferFormats() const { return mAdapter.zBufferFormats; }
  const std::vector<PixelFormat>& EnumTextureFormats() const { return mAdapter.textureFormats; }
  // A 3-D device of the given index drawing into `renderTarget` (which must
  // have been made with surface_caps::k3DDevice or be a back buffer).
  Result Create3DDevice(size_t deviceIndex, const std::shared_ptr<Surface>& renderTarget,
                        std::unique_ptr<raster::RasterDevice>& out);

  FaultPlan& Faults();
  uint32_t MaxSurfaceSide() const { return mMaxSurfaceSide; }

 private:
  void OnFrontChanged(Surface& front);
  PixelFormat ModeFormat(uint32_t bitsPerPixel, bool alpha) const;

  std::shared_ptr<DeviceShared> mShared;
  AdapterConfig mAdapter;
  DisplayMode mDesktop;
  DisplayMode mMode;
  uint32_t mMaxSurfaceSide;
  uint32_t mCooperative = 0;
  std::shared_ptr<Presenter> mPresenter;
  std::weak_ptr<Surface> mFront;
  TRect mPresentArea;
  std::thread::id mOwner;
  std::atomic<bool> mFramePending{false};
};

}  // namespace host::display
