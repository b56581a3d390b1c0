#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/settings/settings_store.h"
#include "core/render/display/directx.h"
#include "core/render/display/display_host.h"
#include "core/render/display/dx_error_report.h"
#include "core/render/display/tvertex_set.h"
#include "host/display/raster/render_states.h"

// The engine's display object: opens (and re-opens) the display in a size,
// windowed or full screen, with every fall-back between the two, the
// low-video-memory mode remembered in the display settings file, and the
// repair of a lost device. Owned by the renderer; all calls come from the
// main thread.
class TPlatformData {
 public:
  TPlatformData(host::display::DisplaySystem& system, host::window::WindowSystem& windows, IDisplayHost& host,
                TSettingsStore& settings);
  ~TPlatformData();
  TPlatformData(const TPlatformData&) = delete;
  TPlatformData& operator=(const TPlatformData&) = delete;

  // The game window that the display belongs to.
  void SetGameWindow(host::window::WindowHandle window) { mGameWindow = window; }

  // Opens the display. `force` goes on although the window is not usable
  // and rebuilds an unchanged mode; `quiet` keeps the fall-back boxes back;
  // `childWindow`: the game window is a child of a host window.
  void SetDisplay(uint32_t width, uint32_t height, bool fullScreen, bool force, bool quiet, bool childWindow);
  // Switches between windowed and full screen; false when a window cannot
  // be used on this desktop.
  bool SetFullScreen(bool fullScreen);
  void GetDisplayMode(uint32_t& width, uint32_t& height, bool& fullScreen) const;
  bool IsFullScreen() const { return mFullScreen; }
  bool IsDisplayReady() const { return mDisplayReady; }
  uint32_t DisplayBitDepth() const { return mDisplayBitDepth; }

  // True when the device can draw; a missing device marks DirectX broken.
  bool IsDeviceReady();
  // Repairs a lost device in place, or rebuilds the display.
  void Restore();
  // Makes every asset's device objects again (after a rebuild or repair).
  void RestoreAssets();
  void MarkDirectXBroken();
  // The same, at most once per 250 ms (texture failures).
  void MarkDirectXBrokenThrottled();
  bool IsDirectXBroken() const { return mDirectXBroken; }
  // The device ran out of video memory: from now on 16 bits and full
  // screen, remembered in the display settings file.
  void ReportOutOfVideoMemory();
  bool IsLowMemoryVideo() const { return mLowMemoryVideo; }

  // Opens the frame's scene; false when the frame must be skipped (no
  // device, a lost or busy screen, a scene that cannot begin).
  bool BeginDraw(bool checkMouse);
  // Closes the scene and presents the frame when asked; a lost screen or an
  // unexpected error starts the repair.
  void EndDraw(bool present);
  bool IsInScene() const { return mInScene; }
  // The render states of a 2-D block (flat, blended, no depth) and of a 3-D
  // block (depth, lighting, culling).
  bool Begin2d();
  void End2d();
  bool Begin3d();

  // Sets lighting for the layout and, in a 2-D block, the pixel projection
  // of the screen; answers the device's vertex format for the layout.
  uint32_t Setup2dProjection(VertexFormat format, bool in2d);
  // Draws the set as `type`; nothing while DirectX is broken. A device
  // failure marks DirectX broken; running out of video memory switches to
  // the low-video-memory mode.
  void DrawVertices(host::display::raster::PrimitiveType type, const TVertexSet& set, bool in2d);

  // A frame was begun successfully (counts towards repairing in place).
  void NoteWorkingFrame() { ++mWorkingCount; }
  bool IsFatal() const { return mFatal; }
  bool SeparateTextureMemories() const { return mSeparateTextureMemories; }
  bool NoSpecularGouraud() const { return mNoSpecularGouraud; }
  bool SquareTexturesOnly() const { return mSquareTexturesOnly; }
  void SetHintAntialias(bool hint) { mHintAntialias = hint; }

  TDXContext& Context() { return *mContext; }
  const DxErrorReport& Errors() const { return mErrors; }
  const std::shared_ptr<host::display::Surface>& GetRenderTarget() const { return mRenderTarget; }

 private:
  struct Request {
    uint32_t width;
    uint32_t height;
    bool fullScreen;
    bool force;
    bool quiet;
    bool childWindow;
  };
  void SetDisplayLocked(Request request);
  void OnCreated(const Request& request);
  void OnCreateFailed(const Request& request, bool usable);
  void SetInitialDeviceState();
  void ErrorBox(const char* text, host::window::MessageBoxIcon icon, host::window::WindowHandle owner);
  void Exit(const char* text);
  void Rebuild(bool quiet);
  bool Report(host::display::Result result, int line) const;

  host::window::WindowSystem& mWindows;
  IDisplayHost& mHost;
  TSettingsStore& mSettings;
  DxErrorReport mErrors;
  std::unique_ptr<TDXContext> mContext;
  host::window::WindowHandle mGameWindow = host::window::WindowHandle::kNone;
  std::shared_ptr<host::display::Surface> mRenderTarget;

  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  bool mFullScreen = false;
  uint32_t mDisplayBitDepth = 0;
  bool mDisplayReady = false;
  bool mDirectXBroken = false;
  uint32_t mBrokenTime = 0;
  bool mShowReconfigureBox = false;
  bool mInFallback = false;
  bool mFatal = false;
  bool mSeparateTextureMemories = false;
  bool mNoSpecularGouraud = false;
  bool mSquareTexturesOnly = false;
  uint32_t mWorkingCount = 0;
  bool mWasFullScreen = false;
  bool mLowMemoryVideo = false;
  bool mInSetDisplay = false;
  bool mInRestore = false;
  bool mAntialias = false;
  bool mHintAntialias = false;
  bool mInScene = false;
};
