#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/rect.h"
#include "core/render/display/renderer_blocks.h"
#include "core/render/display/platform_data.h"

class TDebugOverlay;

// The engine's drawing interface: frames, 2-D and 3-D blocks and the
// renderer's viewport stack, over the display object it owns. It refuses,
// with a log line, the calls that break the order of blocks. Made by
// start-up with the display system and passed to the code that draws; main
// thread only.
class TRenderer : public IRendererBlocks {
 public:
  TRenderer(host::display::DisplaySystem& system, host::window::WindowSystem& windows, IDisplayHost& host,
            TSettingsStore& settings);
  ~TRenderer() override;
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // The display object (opening the display: TPlatformData::SetDisplay).
  TPlatformData& Display() { return *mDisplay; }

  // Opens a frame on the screen; false when the frame must be skipped.
  bool BeginDraw(bool checkMouse);
  // Measures the frame rate, closes the frame and presents it when asked.
  void EndDraw(bool present);
  // Opens a block that draws into the texture (see TPlatformData); refused
  // without a surface and while a frame or render target is open.
  bool BeginRenderTarget(const TRenderTargetImage& target, TRenderTargetMode mode);
  // The same for a texture; a simple texture (a plain image) is refused.
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, TRenderTargetMode mode);
  // What the display needs of a texture drawn into or filled.
  static TRenderTargetImage TargetImage(const std::shared_ptr<TTexture>& texture);
  // Closes it and moves the result into the texture.
  void EndRenderTarget();
  bool IsInRenderTarget() const { return mInRenderTarget; }
  bool Begin2d() override;
  void End2d() override;
  bool Begin3d() override;
  void End3d() override;
  // Ends the 2-D block when `begun` says this caller began it.
  void End2dIfBegun(bool& begun);
  bool IsIn2d() const override { return mIn2d; }
  bool IsIn3d() const override { return mIn3d; }
  bool IsDrawing() const override { return mDrawing || mInRenderTarget; }

  // Draws a vertex set (Direct3D primitive type 1 to 6) inside a 2-D or
  // 3-D block; elsewhere the call is refused with a log line.
  void DrawVertices(host::display::raster::PrimitiveType type, const TVertexSet& set);
  // The same through an index list of `indexCount` entries.
  void DrawIndexedVertices(host::display::raster::PrimitiveType type, const TVertexSet& set, const uint16_t* indices,
                           uint32_t indexCount);
  // Selects the texture for the next draws (a simple texture selects none).
  void SetTexture(std::shared_ptr<TTexture> texture) override;
  std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }
  // Fills a rectangle with the colour, relative to the screen rectangle and
  // cut to it: a quad in the open frame, else a fill of the back buffer.
  void FillRect(const TRect& rect, const TColorF& colour);
  // Fills a rectangle of the texture's image, in texture pixels.
  void FillRect(const TRect& rect, const TColorF& colour, const TRenderTargetImage& target);
  void FillRect(const TRect& rect, const TColorF& colour, const std::shared_ptr<TTexture>& target);

  // Render states, forwarded to the display.
  void SetBlendMode(TBlendMode mode) { mDisplay->SetBlendMode(mode); }
  // The same from the small integer that draw records, nodes and particles
  // carry (0 normal to 4 multiplicative).
  void SetBlendMode(int32_t mode) { mDisplay->SetBlendMode(static_cast<TBlendMode>(mode)); }
  void SetCullMode(TCullMode mode) { mDisplay->SetCullMode(mode); }
  void SetZBuffer(bool on) { mDisplay->SetZBuffer(on); }
  void SetZWrite(bool on) { mDisplay->SetZWrite(on); }
  void SetTextureFilter(TTextureFilter filter) { mDisplay->SetTextureFilter(filter); }
  void SetAmbientLight(const TColorF& colour) { mDisplay->SetAmbientLight(colour); }
  void SetMaterial(const host::display::raster::Material& material) { mDisplay->SetMaterial(material); }
  void SetLight(uint32_t index, const TLightDesc* light) { mDisplay->SetLight(index, light); }
  void SetWorldTransform(const TMatrix4& matrix) { mDisplay->SetWorldTransform(matrix); }
  void SetViewTransform(const TMatrix4& matrix) { mDisplay->SetViewTransform(matrix); }
  void GetWorldTransform(TMatrix4& out) { mDisplay->GetWorldTransform(out); }
  void GetViewTransform(TMatrix4& out) { mDisplay->GetViewTransform(out); }
  void GetProjectionTransform(TMatrix4& out) { mDisplay->GetProjectionTransform(out); }
  void SetProjection(float nearPlane, float farPlane, float fieldOfView, float aspect) {
    mDisplay->SetProjection(nearPlane, farPlane, fieldOfView, aspect);
  }
  void SetRenderHint(const TString& name, const TString& value) { mDisplay->SetRenderHint(name, value); }
  TString GetRenderHint(const TString& name) const { return mDisplay->GetRenderHint(name); }
  bool RequiresSquareTextures() const { return mDisplay->RequiresSquareTextures(); }
  // The largest texture the device takes (0 x 0 before there is a device).
  void GetMaxTextureSize(uint32_t& width, uint32_t& height) const {
    mDisplay->GetMaxTextureSize(width, height);
  }

  // Flips the debug overlay; answers its previous state.
  bool ToggleDebugOverlay();
  bool IsDebugOverlayShown() const { return mOverlayShown; }
  // The overlay drawn at the end of each frame while it is shown.
  void SetDebugOverlay(std::unique_ptr<TDebugOverlay> overlay);
  // Frames per second, measured over the last 15 frames.
  float Fps() const { return mFps; }

  // The renderer's viewport stack: push, pop (never below one entry),
  // replace the top (push when empty) and read the top ((0,0,0,0) when empty).
  // Each change of the top applies it to the display.
  void PushViewport(const TRect& rect);
  void PopViewport();
  void SetViewport(const TRect& rect);
  TRect GetViewport() const override;
  // The display's screen rectangle: set, saved and set, put back, read.
  void SetDeviceViewport(const TRect& rect);
  void PushDisplayViewport(const TRect& rect);
  void PopDisplayViewport();
  void GetScreenRect(TRect& out) const { mDisplay->GetScreenRect(out); }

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
  std::shared_ptr<TTexture> mTexture;
  bool mIn2d = false;
  bool mIn3d = false;
  bool mDrawing = false;
  bool mInRenderTarget = false;
};
