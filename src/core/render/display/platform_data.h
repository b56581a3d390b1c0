#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/render/display/directx.h"
#include "core/render/display/display_host.h"
#include "core/render/display/dx_error_report.h"
#include "core/render/display/light_desc.h"
#include "core/render/display/render_modes.h"
#include "core/render/display/render_target_copies.h"
#include "core/render/display/renderer_blocks.h"
#include "core/render/display/vertex_set.h"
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
  // The renderer above the display (see IRendererBlocks); null to detach.
  void SetRendererBlocks(IRendererBlocks* blocks) { mBlocks = blocks; }

  // Opens the display. `force` goes on although the window is not usable
  // and rebuilds an unchanged mode; `quiet` keeps the fall-back boxes back;
  // `childWindow`: the game window is a child of a host window.
  void SetDisplay(uint32_t width, uint32_t height, bool fullScreen, bool force, bool quiet, bool childWindow);
  // Switches between windowed and full screen; false when a window cannot
  // be used on this desktop.
  bool SetFullScreen(bool fullScreen);
  void GetDisplayMode(uint32_t& width, uint32_t& height, bool& fullScreen) const;
  bool IsFullScreen() const { return mFullScreen; }
  // Moves the window on its monitor without changing its size
  // (FitRectToMonitor's flags).
  void CenterWindow(host::window::WindowHandle window, uint32_t flags);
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

  // Sets lighting for the layout and, in the renderer's 2-D block, the
  // pixel projection of the screen rectangle; answers the device's vertex
  // format for the layout.
  uint32_t Setup2dProjection(VertexFormat format);
  // Draws the set as `type`; nothing while DirectX is broken. A device
  // failure marks DirectX broken; running out of video memory switches to
  // the low-video-memory mode. With "brokenindexedverts" on, the set is
  // drawn through a sequential index list.
  void DrawVertices(host::display::raster::PrimitiveType type, const TVertexSet& set);
  // Draws the set through an index list (expanded into plain vertices on
  // devices that draw indexed lists wrongly). Failures are reported only.
  void DrawIndexedVertices(host::display::raster::PrimitiveType type, const TVertexSet& set,
                           std::span<const uint16_t> indices);
  // Fills (left, top, right, bottom) with the colour: a coloured quad in the
  // open frame, else a colour fill of the back buffer within the renderer's
  // viewport, or of the texture's image when a target is given.
  void DrawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColorF& colour,
                const TRenderTargetImage* target = nullptr);
  // Selects the surface of stage 0 (none: textures read as opaque white)
  // and applies the blend mode's texture-stage states again.
  void SelectTextureSurface(std::shared_ptr<host::display::Surface> surface);
  // The sequential index list that plain vertex lists are drawn through.
  std::span<const uint16_t> SequentialIndices() const { return mIndexBuffer; }

  // Render states (all expect an open display; "with a device" ones do
  // nothing without one). Failed device calls are reported and the
  // operation goes on.
  void SetBlendMode(TBlendMode mode);
  TBlendMode GetBlendMode() const { return mBlendMode; }
  // The texture-stage states of a blend mode; they depend on whether the
  // renderer has a texture selected and on the alpha pass.
  void ApplyBlendStates(TBlendMode mode);
  void SetTextureFilter(TTextureFilter filter);
  void SetTextureAddressMode(TAddressMode u, TAddressMode v);
  void SetCullMode(TCullMode mode);
  void SetShadeMode(TShadeMode mode);
  void SetZBuffer(bool on);
  void SetZWrite(bool on);
  void SetAmbientLight(const TColorF& colour);
  void SetMaterial(const host::display::raster::Material& material);
  // Enables light `index` with the record, or disables it (null).
  void SetLight(uint32_t index, const TLightDesc* light);
  void SetWorldTransform(const TMatrix4& matrix);
  void SetViewTransform(const TMatrix4& matrix);
  void SetProjectionTransform(const TMatrix4& matrix);
  void GetWorldTransform(TMatrix4& out);
  void GetViewTransform(TMatrix4& out);
  void GetProjectionTransform(TMatrix4& out);
  const TMatrix4& Projection() const { return mProjection; }
  // A perspective projection whose field of view and centre follow the
  // visible part of the screen rectangle; aspect 0 takes it from there.
  void SetProjection(float nearPlane, float farPlane, float fieldOfView, float aspect);
  // Named switches set by the game ("antialias", "hint_antialias",
  // "new_subtractive", "new_render_blend"); other names are ignored.
  void SetRenderHint(const TString& name, const TString& value);
  // "1"/"0" for the readable hints and "16bitmode"; empty for the others.
  TString GetRenderHint(const TString& name) const;
  void SetVSync(bool on);
  bool RequiresSquareTextures() const { return mSquareTexturesOnly; }
  // The device's largest texture; 0 x 0 while there is no device.
  void GetMaxTextureSize(uint32_t& width, uint32_t& height) const {
    const bool device = mContext->GetDevice() != nullptr;
    width = device ? mContext->DeviceDesc().maxTextureWidth : 0;
    height = device ? mContext->DeviceDesc().maxTextureHeight : 0;
  }

  // The rectangles drawing goes to. The screen rectangle is what the game
  // draws into (2-D coordinates start at its corner), the display rectangle
  // the surface drawn into, the viewport the renderer's clip.
  const TRect& ScreenRect() const { return mScreenRect; }
  const TRect& DisplayRect() const { return mDisplayRect; }
  const TRect& ViewportRect() const { return mViewport; }
  void GetScreenRect(TRect& out) const { out = mScreenRect; }
  // The device viewport for `rect` clamped to the size of `bounds` and
  // scaled by the active viewport scale; answers the device's result.
  host::display::Result ApplyViewport(const TRect& rect, const TRect& bounds);
  // Applies screen rectangle ∩ viewport within the display rectangle. A
  // viewport that leaves nothing of a screen rectangle with room is no
  // fault: nothing is applied or logged, and drawing draws nothing until
  // a viewport with room is applied (true all the same).
  bool SetViewportRect();
  // Sets the screen rectangle; a rectangle the device refuses is logged and
  // the previous one kept.
  void SetViewportChecked(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The renderer's viewport; answers SetViewportRect.
  bool SetViewport(const TRect& rect);
  // Saves the screen rectangle and sets a new one / puts the saved one back.
  void PushViewport(int32_t left, int32_t top, int32_t right, int32_t bottom);
  host::display::Result PopViewport();
  // The scale that the device viewport and fills use: the context's active
  // one (the configured scale unless overridden), or 1 while drawing into a
  // texture.
  float ActiveViewportScale() const { return mUnscaled ? 1.0f : mContext->ActiveViewportScale(); }

  // Drawing into a texture: the block draws on the back buffer within the
  // texture's area (unscaled), and closing it moves the result into the
  // texture as the mode says. False (and nothing held) when the display
  // cannot draw or the texture has no surface.
  bool BeginRenderTarget(const TRenderTargetImage& target, TRenderTargetMode mode);
  void EndRenderTarget();
  bool InRenderTarget() const { return mRenderTarget.surface != nullptr; }
  // Switches the device's render target between two surfaces (the texture
  // store uses it to test render-target surfaces); always true.
  bool SetRenderTarget(const std::shared_ptr<host::display::Surface>& from,
                       const std::shared_ptr<host::display::Surface>& to);
  // Waits while the front buffer's last flip is under way.
  void WaitForFlip();
  // The copy strategies, on the back buffer.
  void CopyRenderTarget(const TRenderTargetImage& target);
  void CopyRenderTargetGDI(const TRenderTargetImage& target, const TRect& rect);
  void CopyRenderTargetLocked(const TRenderTargetImage& target);

  // The software mouse image (the window procedure, the cursor thread and
  // the pump reach it through these).
  std::array<int32_t, 2> MoveMouseImage(int32_t x, int32_t y) { return mContext->Mouse().Move(x, y, false); }
  void OnWindowMoved() { mContext->Mouse().OnWindowMoved(); }
  std::array<int32_t, 2> GetMousePosition() { return mContext->Mouse().GetMousePosition(); }
  void RefreshMouseImage() { mContext->Mouse().Refresh(); }
  void ResetMouseImage() { mContext->Mouse().Reset(); }
  void ShowSystemCursor(bool show) { mContext->Mouse().Show(show); }
  // Shows the frame again when the cursor thread moved the image on it.
  void PresentPending() { mContext->PresentPending(); }
  // The display is open and can draw (the cursor thread asks).
  bool IsDisplayActive() const { return mDisplayReady && !mDirectXBroken; }

  // The sub-pixel offset of the 2-D projection (-0.5 unless measured).
  float TexelOffset() const { return mTexelOffset; }
  void SetTexelOffset(float offset) { mTexelOffset = offset; }
  // The offset has been measured (or measuring was given up for good); a
  // measurement refused by the device clears it so the next display change
  // tries again.
  bool IsTexelCalibrated() const { return mTexelCalibrated; }
  void SetTexelCalibrated(bool calibrated) { mTexelCalibrated = calibrated; }

  // A frame was begun successfully (counts towards repairing in place).
  void NoteWorkingFrame() { ++mWorkingCount; }
  // The window went inactive: the frames counted so far no longer say that
  // the device works.
  void ClearPendingCount() { mWorkingCount = 0; }
  uint32_t WorkingCount() const { return mWorkingCount; }
  bool IsFatal() const { return mFatal; }
  // The display could not be made for want of memory: the game ends as it
  // does when memory runs out, and the display is made no more.
  bool EndedForWantOfMemory() const { return mEndedForWantOfMemory; }
  bool SeparateTextureMemories() const { return mSeparateTextureMemories; }
  bool NoSpecularGouraud() const { return mNoSpecularGouraud; }
  bool SquareTexturesOnly() const { return mSquareTexturesOnly; }
  void SetHintAntialias(bool hint) { mHintAntialias = hint; }

  TDXContext& Context() { return *mContext; }
  const DxErrorReport& Errors() const { return mErrors; }
  const std::shared_ptr<host::display::Surface>& GetRenderTarget() const { return mDeviceTarget; }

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
  // The fall-back failed too, for want of memory: the game ends as memory
  // running out ends it.
  void EndForWantOfMemory(const Request& request);
  void SetInitialDeviceState();
  // The game window stands centred on its monitor.
  bool IsWindowCentred() const;
  // Clears the back buffer and presents it.
  void PresentClearedFrame();
  void ErrorBox(const char* text, host::window::MessageBoxIcon icon, host::window::WindowHandle owner);
  void Exit(const char* text);
  void Rebuild(bool quiet);
  bool Report(host::display::Result result, int line) const;
  // The alpha pass: a render target of mode 4 is open.
  bool InAlphaPass() const;
  bool RendererIn2d() const { return mBlocks && mBlocks->IsIn2d(); }
  // A texture is selected for drawing. The device's stage 0 is asked: it
  // holds the surface of the renderer's texture (none for an empty or
  // simple one), and a texture without a surface would read as opaque white,
  // which draws as if there were none.
  bool TextureSelected() const {
    const auto* device = mContext->GetDevice();
    return device && device->GetTexture(0) != nullptr;
  }
  void SetRenderState(host::display::raster::RenderState state, uint32_t value, int line);
  void SetStageState(host::display::raster::TextureStageState state, uint32_t value, int line);
  void FillSurface(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColorF& colour,
                   const TRenderTargetImage* target);
  void DrawColouredQuad(int32_t left, int32_t top, int32_t right, int32_t bottom, const TColorF& colour);
  static TMatrix4 IdentityMatrix();

  host::window::WindowSystem& mWindows;
  IDisplayHost& mHost;
  TSettingsStore& mSettings;
  DxErrorReport mErrors;
  std::unique_ptr<TDXContext> mContext;
  host::window::WindowHandle mGameWindow = host::window::WindowHandle::kNone;
  std::shared_ptr<host::display::Surface> mDeviceTarget;

  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  bool mFullScreen = false;
  uint32_t mDisplayBitDepth = 0;
  // Read by the cursor thread (IsDisplayActive) without the mouse mutex.
  std::atomic<bool> mDisplayReady{false};
  std::atomic<bool> mDirectXBroken{false};
  uint32_t mBrokenTime = 0;
  bool mShowReconfigureBox = false;
  bool mInFallback = false;
  bool mFatal = false;
  bool mEndedForWantOfMemory = false;
  bool mSeparateTextureMemories = false;
  bool mNoSpecularGouraud = false;
  bool mSquareTexturesOnly = false;
  uint32_t mWorkingCount = 0;
  bool mWasFullScreen = false;
  // The game window has been shown once: the display that shows it first
  // also presents a cleared frame at once, so that the window never shows
  // what lay under it before the game's first drawing.
  bool mGameWindowShown = false;
  // The window stood centred on its monitor before the display changed its
  // size: it is centred again at its new size.
  bool mWindowWasCentred = false;
  bool mLowMemoryVideo = false;
  bool mInSetDisplay = false;
  bool mInRestore = false;
  bool mAntialias = false;
  bool mHintAntialias = false;
  bool mInScene = false;

  IRendererBlocks* mBlocks = nullptr;
  TBlendMode mBlendMode = static_cast<TBlendMode>(-1);
  bool mZBuffer = false;
  bool mZWrite = false;
  TMatrix4 mProjection = IdentityMatrix();
  float mNearPlane = 0.1f;
  float mFarPlane = 1000.0f;
  float mTexelOffset = -0.5f;
  bool mTexelCalibrated = false;
  bool mNewSubtractive = false;
  bool mNewRenderBlend = false;
  bool mUnscaled = false;
  TRect mScreenRect;
  TRect mDisplayRect;
  TRect mViewport;
  bool mClippedAway = false;
  TRect mSavedViewport;
  std::vector<TRect> mScreenRectStack;
  std::vector<uint16_t> mIndexBuffer;
  std::vector<uint8_t> mExpandedVertices;
  TRenderTargetImage mRenderTarget;
  TRenderTargetMode mRenderTargetMode = TRenderTargetMode::kOpaque;
};
