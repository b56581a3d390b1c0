#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "core/render/display/tplatform_data.h"

class TDebugOverlay;

// The engine's drawing interface: frames, 2-D and 3-D blocks and the
// renderer's viewport stack, over the display object it owns. It refuses,
// with a log line, the calls that break the order of blocks. Made by
// start-up with the display system and passed to the code that draws; main
// thread only.
class TRenderer {
 public:
  TRenderer(host::display::DisplaySystem& system, host::window::WindowSystem& windows, IDisplayHost& host,
            TSettingsStore& settings);
  ~TRenderer();
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // The display object (opening the display: TPlatformData::SetDisplay).
  TPlatformData& Display() { return *mDisplay; }

  // Opens a frame on the screen; false when the frame must be skipped.
  bool BeginDraw(bool checkMouse);
  // Measures the frame rate, closes the frame and presents it when asked.
  void EndDraw(bool present);
  bool Begin2d();
  void End2d();
  bool Begin3d();
  void End3d();
  // Ends the 2-D block when `begun` says this caller began it.
  void End2dIfBegun(bool& begun);
  bool IsIn2d() const { return mIn2d; }
  bool IsIn3d() const { return mIn3d; }
  bool IsDrawing() const { return mDrawing || mInRenderTarget; }

  // Draws a vertex set (Direct3D primitive type 1 to 6) inside a 2-D or
  // 3-D block; elsewhere the call is refused with a log line.
  void DrawVertices(host::display::raster::PrimitiveType type, const TVertexSet& set);

  // Flips the debug overlay; answers its previous state.
  bool ToggleDebugOverlay();
  bool IsDebugOverlayShown() const { return mOverlayShown; }
  // The overlay drawn at the end of each frame while it is shown.
  void SetDebugOverlay(std::unique_ptr<TDebugOverlay> overlay);
  // Frames per second, measured over the last 15 frames.
  float Fps() const { return mFps; }

  // The renderer's viewport stack: push, pop (never below one entry),
  // replace the top (push when empty) and read the top ((0,0,0,0) when empty).
  void PushViewport(const TRect& rect);
  void PopViewport();
  void SetViewport(const TRect& rect);
  TRect GetViewport() const;

 private:
  static constexpr size_t kFrameTimes = 15;

  std::unique_ptr<TPlatformData> mDisplay;
  IDisplayHost& mHost;
  std::array<uint32_t, kFrameTimes> mFrameTimes{};
  size_t mFrameIndex = 0;
  float mFps = 0.0f;
  bool mOverlayShown = false;
  std::unique_ptr<TDebugOverlay> mOverlay;
  std::vector<TRect> mViewports;
  bool mIn2d = false;
  bool mIn3d = false;
  bool mDrawing = false;
  bool mInRenderTarget = false;
};
