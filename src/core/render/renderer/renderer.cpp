/*
 * Guards the order of drawing calls in front of the display object. A frame or a render target
 * must be open before a 2-D or 3-D block can begin, and vertices are accepted only inside such a
 * block; calls out of order are refused or logged here, and the others go on to mDisplay. The
 * state flags take the display's own answer, so a begin that fails leaves nothing open. A stack of
 * viewports and the selected texture are kept here as well.
 */
#include "core/render/renderer/renderer.h"

#include <algorithm>
#include <cstdint>

#include "core/platform/log/log.h"
#include "core/render/renderer/debug_overlay.h"
#include "core/render/texture/texture.h"

TRenderer::TRenderer(host::display::DisplaySystem& system, host::window::WindowSystem& windows, IDisplayHost& host,
                     TSettingsStore& settings)
    : mDisplay(std::make_unique<TPlatformData>(system, windows, host, settings)), mHost(host) {
  mDisplay->SetRendererBlocks(this);
}

// The display holds a pointer to this renderer, so it is withdrawn before the members are
// destroyed.
TRenderer::~TRenderer() { mDisplay->SetRendererBlocks(nullptr); }

bool TRenderer::BeginDraw(bool checkMouse) {
  mDrawing = mDisplay->BeginDraw(checkMouse);
  return mDrawing;
}

void TRenderer::EndDraw(bool present) {
  const uint32_t now = mHost.NowMs();
  mFrameTimes[mFrameIndex] = now;
  mFrameIndex = (mFrameIndex + 1) % kFrameTimes;
  // The rate is worked out only when the index wraps to 0, from the oldest stored time to this
  // one. A span of 250 ms gives 15000 / 250 = 60.
  if (mFrameIndex == 0) {
    const uint32_t elapsed = now - mFrameTimes[0];
    // Fifteen frames took `elapsed` ms; a zero span keeps the last figure.
    if (elapsed != 0) {
      mFps = 15000.0f / static_cast<float>(elapsed);
    }
  }
  // The overlay opens a 2-D block of its own, so it must draw before mDrawing is cleared and
  // before the display closes the scene.
  if (mOverlayShown && mOverlay) mOverlay->Draw(*this);
  mDrawing = false;
  mDisplay->EndDraw(present);
}

bool TRenderer::BeginRenderTarget(const TRenderTargetImage& target, TRenderTargetMode mode) {
  // Targets do not nest and cannot be opened inside a frame, because both kinds of drawing share
  // mDrawing and the end of one would clear it for the other.
  if (!target.surface || mDrawing || mInRenderTarget) {
    return false;
  }
  const bool ok = mDisplay->BeginRenderTarget(target, mode);
  mInRenderTarget = ok;
  mDrawing = ok;
  return ok;
}

// Describes a texture as a target for the display. A null texture or one without data gives the
// default image, and a negative size becomes 0 before the unsigned cast, which would otherwise
// turn -1 into 4294967295.
TRenderTargetImage TRenderer::TargetImage(const std::shared_ptr<TTexture>& texture) {
  TRenderTargetImage image;
  if (!texture || !texture->Data()) {
    return image;
  }
  image.surface = texture->GetSurface();
  image.width = static_cast<uint32_t>(std::max(texture->GetWidth(), 0));
  image.height = static_cast<uint32_t>(std::max(texture->GetHeight(), 0));
  image.alpha = texture->HasAlpha();
  image.texture = texture;
  return image;
}

bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& target, TRenderTargetMode mode) {
  if (!target || target->IsSimple()) {
    return false;
  }
  if (mDrawing || mInRenderTarget) {
    return false;
  }
  const TRenderTargetImage image = TargetImage(target);
  // A texture without a surface reaches the display, which marks itself
  // broken and refuses.
  const bool ok = mDisplay->BeginRenderTarget(image, mode);
  mInRenderTarget = ok;
  mDrawing = ok;
  return ok;
}

void TRenderer::EndRenderTarget() {
  mDisplay->EndRenderTarget();
  mInRenderTarget = false;
  mDrawing = false;
}

// 2-D and 3-D blocks exclude each other and do not nest. A caller should end the block only when
// this answers true; after a refusal, End2d could close a block that belongs to someone else.
bool TRenderer::Begin2d() {
  if (mIn2d) {
    Log("Begin2d called when already in Begin2d state");
    return false;
  }
  if (mIn3d) {
    Log("Begin2d called when already in Begin3d state");
    return false;
  }
  if (!IsDrawing()) {
    Log("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  mIn2d = mDisplay->Begin2d();
  return mIn2d;
}

bool TRenderer::Begin3d() {
  if (mIn2d) {
    Log("Begin3d called when already in Begin2d state");
    return false;
  }
  if (mIn3d) {
    Log("Begin3d called when already in Begin3d state");
    return false;
  }
  if (!IsDrawing()) {
    Log("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
    return false;
  }
  mIn3d = mDisplay->Begin3d();
  return mIn3d;
}

void TRenderer::End2d() {
  if (!mIn2d) {
    Log("End2d called when not in Begin2d state");
    return;
  }
  // A late call is only logged and the block is closed all the same. If mIn2d stayed set, each
  // later Begin2d and Begin3d would be refused.
  if (!IsDrawing()) {
    Log("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
  }
  mDisplay->End2d();
  mIn2d = false;
}

void TRenderer::End3d() {
  if (!mIn3d) {
    Log("End3d called when not in Begin3d state");
    return;
  }
  if (!IsDrawing()) {
    Log("Calling End3d after EndDraw or EndRenderTarget!");
  }
  // Unlike End2d this tells the display nothing: ending a 3-D block only clears the flag.
  mIn3d = false;
}

// Clearing the caller's flag makes a second call harmless, so it can stand on several exit paths.
void TRenderer::End2dIfBegun(bool& begun) {
  if (begun) {
    End2d();
    begun = false;
  }
}

void TRenderer::SetDebugOverlay(std::unique_ptr<TDebugOverlay> overlay) { mOverlay = std::move(overlay); }

// Answers the state from before the flip. Turning the overlay on shows nothing until one has been
// installed, as EndDraw checks both.
bool TRenderer::ToggleDebugOverlay() {
  const bool was = mOverlayShown;
  mOverlayShown = !mOverlayShown;
  return was;
}

void TRenderer::PushViewport(const TRect& rect) {
  mViewports.push_back(rect);
  mDisplay->SetViewport(mViewports.back());
}

void TRenderer::PopViewport() {
  // The bottom entry is never popped, so there is still a viewport to go back to; with one entry
  // or none the call does nothing.
  if (mViewports.size() >= 2) {
    mViewports.pop_back();
    mDisplay->SetViewport(mViewports.back());
  }
}

// Replaces the top of the stack, or makes the first entry when it is empty, so a later PopViewport
// returns to the viewport below and not to the one replaced.
void TRenderer::SetViewport(const TRect& rect) {
  if (mViewports.empty()) {
    mViewports.push_back(rect);
  } else {
    mViewports.back() = rect;
  }
  mDisplay->SetViewport(mViewports.back());
}

// Goes straight to the display and leaves mViewports alone, so GetViewport keeps answering the top
// of the stack.
void TRenderer::SetDeviceViewport(const TRect& rect) {
  mDisplay->SetViewportChecked(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PushDisplayViewport(const TRect& rect) {
  mDisplay->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TRenderer::PopDisplayViewport() { mDisplay->PopViewport(); }

TRect TRenderer::GetViewport() const { return mViewports.empty() ? TRect() : mViewports.back(); }

void TRenderer::DrawVertices(host::display::raster::PrimitiveType type, const TVertexSet& set) {
  if (!mIn3d && !mIn2d) {
    Log("DrawVertices called when not in Begin2d or Begin3d state");
    return;
  }
  mDisplay->DrawVertices(type, set);
}

void TRenderer::DrawIndexedVertices(host::display::raster::PrimitiveType type, const TVertexSet& set,
                                    const uint16_t* indices, uint32_t indexCount) {
  if (!mIn3d && !mIn2d) {
    Log("DrawIndexedVertices called when not in Begin2d or Begin3d state");
    return;
  }
  // A null pointer is let through only with a count of 0, which makes an empty span.
  if (!indices && indexCount != 0) {
    Log("DrawIndexedVertices called without indices");
    return;
  }
  mDisplay->DrawIndexedVertices(type, set, std::span<const uint16_t>(indices, indexCount));
}

void TRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
  // A simple texture is a plain image that is never drawn: it selects none.
  if (texture && texture->IsSimple()) texture.reset();
  // The texture is stored before its surface is selected, so the renderer holds a share of it
  // while it is the current one. A null texture selects no surface.
  mTexture = std::move(texture);
  mDisplay->SelectTextureSurface(mTexture ? mTexture->GetSurface() : nullptr);
}

// The rectangle is passed on as given; only the overload without a target moves and clips it to
// the screen.
void TRenderer::FillRect(const TRect& rect, const TColorF& colour, const TRenderTargetImage& target) {
  mDisplay->DrawRect(rect.left, rect.top, rect.right, rect.bottom, colour, &target);
}

void TRenderer::FillRect(const TRect& rect, const TColorF& colour, const std::shared_ptr<TTexture>& target) {
  if (!target) {
    FillRect(rect, colour);
    return;
  }
  const TRenderTargetImage image = TargetImage(target);
  mDisplay->DrawRect(rect.left, rect.top, rect.right, rect.bottom, colour, &image);
}

// The rectangle is relative to the screen's top left corner. With the screen's left edge at 100, a
// span from 10 to 50 becomes 110 to 150, and whatever lies outside the screen is then cut off.
void TRenderer::FillRect(const TRect& rect, const TColorF& colour) {
  TRect screen;
  GetScreenRect(screen);
  // Moved in 64 bits and held to 32, so that no rectangle overflows.
  auto move = [](int32_t v, int32_t by) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + by, INT32_MIN, INT32_MAX));
  };
  TRect r(move(rect.left, screen.left), move(rect.top, screen.top), move(rect.right, screen.left),
          move(rect.bottom, screen.top));
  r.Intersect(r, screen);
  mDisplay->DrawRect(r.left, r.top, r.right, r.bottom, colour);
}
