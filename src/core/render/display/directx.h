#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/render/display/ddutil.h"
#include "core/render/display/dx_error_report.h"
#include "core/render/display/mouse_image.h"
#include "core/render/display/software_mouse.h"
#include "host/display/display_config.h"
#include "host/display/display_device.h"
#include "host/display/raster/raster_device.h"

// Where the game runs, as the platform tells the display.
struct DisplayPlacement {
  // The game window is a child of a host page's window.
  bool hostWindow = false;
  // The game is hosted ("-pq="): it never reads or writes the display file.
  bool hosted = false;
  // The scale the host applies to the game's size: the configured scale,
  // which the display returns to after an override (see TDXContext).
  float viewportScale = 1.0f;
  // The game lives in a host window: text drawn on the display scales its
  // font size by the viewport scale too.
  bool embedded = false;
};

// The display's device under the display object: the screen's buffers
// (CDisplay), the 3-D device drawing into the back buffer with its depth
// buffer, what the desktop looks like, and the flags that steer the
// windowed/full-screen fall-backs. Creation refuses hardware that cannot run
// the game and logs what the device says of itself.
class TDXContext {
 public:
  // Options of Create.
  static constexpr uint32_t kCreateAlways = 0x01;
  static constexpr uint32_t kCreateChildWindow = 0x02;
  static constexpr uint32_t kCreateAntialias = 0x04;

  TDXContext(host::display::DisplaySystem& system, host::window::WindowSystem& windows, const DxErrorReport& errors,
             TSettingsStore& settings);
  ~TDXContext();
  TDXContext(const TDXContext&) = delete;
  TDXContext& operator=(const TDXContext&) = delete;

  // A new placement: its scale becomes both the configured and the active
  // viewport scale.
  void SetPlacement(const DisplayPlacement& placement);
  const DisplayPlacement& Placement() const { return mPlacement; }
  // The viewport scale drawing uses now: the placement's scale unless
  // overridden. An override (the "viewportscale" setting) holds until the
  // placement's scale is put back or a new placement is set. The mouse
  // image follows it.
  float ActiveViewportScale() const { return mActiveViewportScale; }
  void SetActiveViewportScale(float scale);
  void RestoreConfiguredViewportScale() { SetActiveViewportScale(mPlacement.viewportScale); }

  // Makes the display and its 3-D device; false (with the device released
  // or half made, to be released by the next call) when the machine or the
  // desktop cannot give this display.
  bool Create(host::window::WindowHandle window, bool fullScreen, uint32_t width, uint32_t height,
              uint32_t bitsPerPixel, uint32_t flags);
  // Releases the 3-D device, returns the screen to the desktop mode and
  // releases the buffers and the display device.
  void ReleaseDevice();

  // Installs the software mouse picture (0xAARRGGBB pixels, `pitch` pixels
  // per row) with its hot spot: drawn with its alpha, or colour-keyed on
  // magenta. False without a display.
  bool SetMousePicture(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, int32_t hotX,
                       int32_t hotY, bool alpha);
  void ClearMousePicture() { mMouse.ClearPicture(); }
  // Where the pointer is, in display pixels; (-1, -1) for not known.
  void SetMousePosition(int32_t x, int32_t y) { mMouse.SetPosition(x, y); }
  bool HasMousePicture() const { return mMouse.HasPicture(); }
  // The software mouse image (moves, refresh, the cursor thread's calls).
  TSoftwareMouse& Mouse() { return mMouse; }

  // Presents the back buffer with the mouse picture blended in (waiting for
  // the vertical blank first in a window with vsync on); answers the present
  // result. In a window the back buffer gets its pixels under the picture
  // back afterwards, so the next frame can draw over an unchanged picture.
  host::display::Result UpdateFrame();
  // Shows the front buffer when the cursor thread changed it since.
  void PresentPending();
  void SetVSync(bool on) { mVSync = on; }
  bool IsVSync() const { return mVSync; }

  // True when a window with a width x height client area and its frame and
  // caption does not fit on the desktop.
  bool IsWindowTooLarge(uint32_t width, uint32_t height) const;
  // The desktop as the windowing system reports it (colours -1: more than 256).
  void SetDesktopMode(int32_t colours, int32_t width, int32_t height);
  void ReadDesktopMode();

  CDisplay& Display() { return mDisplay; }
  host::display::DisplayDevice* GetDirectDraw() const { return mDisplay.GetDirectDraw(); }
  const std::shared_ptr<host::display::Surface>& GetPrimarySurface() const { return mDisplay.GetFrontBuffer(); }
  const std::shared_ptr<host::display::Surface>& GetBackBuffer() const { return mDisplay.GetBackBuffer(); }
  host::display::raster::RasterDevice* GetDevice() const { return mDevice.get(); }
  bool HasDirect3D() const { return mDirect3D; }
  const host::display::Device3DDesc& DeviceDesc() const { return mDeviceDesc; }
  const host::display::DisplayModeDesc& GetDisplayModeDesc() const { return mDisplayModeDesc; }
  bool IsHardwareDevice() const { return mHardwareDevice; }
  const std::string& DeviceText() const { return mDeviceText; }

  void SetChildWindow(host::window::WindowHandle window) { mChildWindow = window; }
  int32_t DesktopColours() const { return mDesktopColours; }
  bool DesktopFewColours() const { return mDesktopFewColours; }
  bool WindowOutOfVideoMemory() const { return mWindowOutOfVideoMemory; }
  bool BackBufferInVideoMemory() const { return mBackBufferInVideoMemory; }
  // The device draws indexed primitives wrongly: the display expands the
  // indices itself.
  bool ExpandIndexedVertices() const { return mExpandIndexedVertices; }
  // Creation switched the display to its low-video-memory mode (16 bits).
  bool RequestedLowMemoryVideo() const { return mRequestedLowMemoryVideo; }
  // The last creation failed where memory ran out (a surface or a device
  // the system had no memory for).
  bool LastCreateLackedMemory() const { return mLastCreateLackedMemory; }
  // Whether the last Create failed full screen on a size the display offers
  // no mode of.
  bool LastCreateSizeNotOffered() const { return mLastCreateSizeNotOffered; }

  // 16-bit render-target surfaces cannot be drawn into on this device: the
  // texture store makes such surfaces with 32 bits instead.
  void SetLowDepthTargetsFail() { mLowDepthTargetsFail = true; }
  bool LowDepthTargetsFail() const { return mLowDepthTargetsFail; }

  // Guards the surfaces against the cursor thread while they are rebuilt.
  std::recursive_timed_mutex& MouseMutex() { return mMouseMutex; }

  // The identifier text that creation logs.
  static std::string FormatDeviceIdentifier(const host::display::DeviceIdentifier& id);
  // The capability records that creation dumps into the device text, in
  // fixed little-endian layouts: the display's (kDisplayCapsSize bytes: the
  // record's size, then total and free video memory, each a 32-bit word
  // saturated at its largest value) and the 3-D device's (kDeviceCapsSize
  // bytes: the record's size, then the device, triangle shading and
  // texturing caps, render and depth-buffer bit depths, largest texture
  // width and height, largest texture aspect ratio and light count, each a
  // 32-bit word). The rest of each record is zero.
  static constexpr size_t kDisplayCapsSize = 380;
  static constexpr size_t kDeviceCapsSize = 236;
  static std::vector<uint8_t> DisplayCapsRecord(const host::display::DeviceCapsInfo& caps);
  static std::vector<uint8_t> DeviceCapsRecord(const host::display::Device3DDesc& desc);
  // True for an adapter description on which plain vertex lists must be
  // drawn as indexed lists.
  static bool HasBrokenIndexedVertices(const std::string& description);

 private:
  bool CreateLocked(host::window::WindowHandle window, bool fullScreen, uint32_t width, uint32_t height,
                    uint32_t bitsPerPixel, uint32_t flags);
  bool Report(host::display::Result result, int line) const;
  // The 3-D device to draw with, by the display mode's depth; false for none.
  bool Choose3DDevice(size_t& index);
  // Logs, once for the context, a drawing-thread setting that is no count
  // and threads the system refused to the new 3-D device.
  void ReportDrawingThreads();
  bool ChooseZBufferFormat(host::display::PixelFormat& format) const;

  host::display::DisplaySystem& mSystem;
  const DxErrorReport& mErrors;
  TSettingsStore& mSettings;
  CDisplay mDisplay;
  DisplayPlacement mPlacement;
  float mActiveViewportScale = 1.0f;
  std::recursive_timed_mutex mMouseMutex;
  TSoftwareMouse mMouse;

  std::unique_ptr<host::display::raster::RasterDevice> mDevice;
  bool mDirect3D = false;
  host::display::Device3DDesc mDeviceDesc;
  host::display::DisplayModeDesc mDisplayModeDesc;
  std::string mDeviceText;
  host::window::WindowHandle mChildWindow = host::window::WindowHandle::kNone;
  bool mHardwareDevice = false;
  bool mDesktopFewColours = false;
  bool mWindowOutOfVideoMemory = false;
  bool mBackBufferInVideoMemory = false;
  bool mExpandIndexedVertices = false;
  bool mRequestedLowMemoryVideo = false;
  bool mLastCreateLackedMemory = false;
  bool mLastCreateSizeNotOffered = false;
  bool mVSync = false;
  bool mLowDepthTargetsFail = false;
  bool mThreadSettingReported = false;
  bool mRefusedThreadsReported = false;
  int32_t mDesktopColours = -1;
  int32_t mDesktopWidth = 0;
  int32_t mDesktopHeight = 0;
};

// Each byte as two upper-case hexadecimal digits, high nibble first, without
// separators; empty for a count of zero or less.
std::string FormatHexBytes(const uint8_t* bytes, int count);
