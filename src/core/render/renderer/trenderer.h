#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "core/render/display/tplatform_data.h"

class TTexture;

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
  // Frames per second, measured over the last 15 frames.
  float Fps() const { return mFps; }

  // The renderer's viewport stack: push, pop (never below one entry),
  // replace the top (push when empty) and read the top ((0,0,0,0) when empty).
  void PushViewport(const TRect& rect);
  void PopViewport();
  void SetViewport(const TRect& rect);
  TRect GetViewport() const;

  // ---- Textures
  // Selects the texture of the next draws; a simple texture (a plain
  // image, never drawn) counts as none.
  void SetTexture(std::shared_ptr<TTexture> texture);
  const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }
  // The blend mode of the next draws (0 alpha blending, 1 opaque, 2
  // additive, 3 subtractive, 4 multiplicative).
  void SetBlendMode(int32_t mode);
  // The part of the target that the game draws into; 2-D coordinates start
  // at its top-left corner.
  void GetScreenRect(TRect& out) const;
  // Textures must be square on this device.
  bool RequiresSquareTextures() const { return mDisplay->SquareTexturesOnly(); }

 private:
  static constexpr size_t kFrameTimes = 15;

  std::unique_ptr<TPlatformData> mDisplay;
  IDisplayHost& mHost;
  std::array<uint32_t, kFrameTimes> mFrameTimes{};
  size_t mFrameIndex = 0;
  float mFps = 0.0f;
  bool mOverlayShown = false;
  std::vector<TRect> mViewports;
  bool mIn2d = false;
  bool mIn3d = false;
  bool mDrawing = false;
  bool mInRenderTarget = false;
  std::shared_ptr<TTexture> mTexture;
};
