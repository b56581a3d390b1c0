// The display object's drawing into textures: opening and closing a render
// target in its five modes, the copy that brings the drawn area into the
// texture, and the switch of the device's render target.
#include <algorithm>

#include "core/platform/log/log.h"
#include "core/render/display/platform_data.h"
#include "host/display/caps.h"

using host::display::Result;

namespace {

constexpr const char* kSource = "dxrendertarget";
constexpr uint32_t kFlipPollMs = 1;
constexpr uint32_t kFullColourDepth = 32;
constexpr uint32_t kLowColourDepth = 16;

}  // namespace

// Polls the primary surface with a one-millisecond sleep between tries. Only the still-drawing
// answer keeps the loop going, so an error from the surface ends the wait just as a finished flip
// does.
void TPlatformData::WaitForFlip() {
  const auto& front = mContext->GetPrimarySurface();
  if (!front) {
    return;
  }
  while (front->GetFlipStatus(host::display::flip_status::kIsFlipDone) == Result::DDERR_WASSTILLDRAWING) {
    mHost.Sleep(kFlipPollMs);
  }
}

// Records the target, pushes a viewport of the image's size, prepares the back buffer as the mode
// asks and opens the drawing block. On success the pushed viewport and the recorded target stay in
// place until EndRenderTarget takes them down; every failure after the push goes through `undo`.
bool TPlatformData::BeginRenderTarget(const TRenderTargetImage& target, TRenderTargetMode mode) {
  if (!mContext->GetDevice() || mDirectXBroken) {
    return false;
  }
  if (!target.surface) {
    MarkDirectXBroken();
    return false;
  }
  mRenderTargetMode = mode;
  mRenderTarget = target;
  WaitForFlip();
  // Set ahead of PushViewport, which reads the active viewport scale when it builds the device
  // viewport.
  mUnscaled = true;
  const auto w = static_cast<int32_t>(target.width);
  const auto h = static_cast<int32_t>(target.height);
  PushViewport(0, 0, w, h);
  // Read after the push, so this is the target's own rectangle, or the earlier one if the device
  // refused the new viewport. EndRenderTarget sizes its copy by it.
  mSavedViewport = mScreenRect;
  mHost.InvalidateScreen();
  auto undo = [this] {
    mRenderTarget = {};
    PopViewport();
    mUnscaled = false;
    mContext->RestoreConfiguredViewportScale();
  };
  if (mode == TRenderTargetMode::kOverImage || mode == TRenderTargetMode::kOverImageToo) {
    // Drawing adds to the texture's own image.
    TRect area(0, 0, std::min(mSavedViewport.right, mDisplayRect.right),
               std::min(mSavedViewport.bottom, mDisplayRect.bottom));
    // Cuts the area to the texture's surface as well: a 100x60 image in a 128x64 surface on an
    // 800x600 display gives (0, 0, 100, 60). An empty area counts as success without a blit.
    area.Intersect(area, target.surface->Bounds());
    const Result result =
        area.IsEmpty() ? Result::DD_OK
                       : mContext->GetBackBuffer()->Blt(&area, target.surface.get(), &area,
                                                        host::display::blit_flags::kWait);
    mErrors.Check(result, kSource, __LINE__);
    if (host::display::Failed(result)) {
      Log("BeginRenderTarget failed because of the above DX error.");
      undo();
      return false;
    }
  } else if (mode == TRenderTargetMode::kAlphaPass) {
    // The alpha pass starts from transparent black.
    DrawRect(0, 0, w, h, TColorF(0, 0, 0, 0));
  }
  WaitForFlip();
  if (!BeginDraw(false)) {
    undo();
    return false;
  }
  return true;
}

// Closes the drawing block first, then pops the viewport, and only then copies, so the copy sees
// finished drawing. The scale is restored even when no target is open.
void TPlatformData::EndRenderTarget() {
  // Drawing to the display goes on at the configured scale: an override
  // of the viewport scale ends here.
  mUnscaled = false;
  mContext->RestoreConfiguredViewportScale();
  if (!InRenderTarget()) {
    return;
  }
  // A copy of the record, whose shared pointers keep the surface and the texture alive through the
  // copies below.
  const TRenderTargetImage target = mRenderTarget;
  EndDraw(false);
  PopViewport();
  TRect area(0, 0, std::min(mSavedViewport.right, mDisplayRect.right),
             std::min(mSavedViewport.bottom, mDisplayRect.bottom));
  // Reset only after `area` has been worked out from the old value.
  mSavedViewport = mDisplayRect;
  switch (mRenderTargetMode) {
    case TRenderTargetMode::kAlphaPass:
      CopyRenderTargetLocked(target);
      break;
    case TRenderTargetMode::kOpaque:
    case TRenderTargetMode::kColourPass:
    case TRenderTargetMode::kOverImage:
    case TRenderTargetMode::kOverImageToo: {
      const auto& back = mContext->GetBackBuffer();
      area.Intersect(area, target.surface->Bounds());
      bool copied = false;
      // The direct blit is tried only in a 32-bit display mode. In a 16-bit mode, or when the blit
      // fails, `copied` stays false and CopyRenderTargetGDI takes over.
      if (mContext->GetDisplayModeDesc().pixelFormat.bitCount == kFullColourDepth && back && !area.IsEmpty()) {
        copied = !host::display::Failed(
            target.surface->Blt(&area, back.get(), &area, host::display::blit_flags::kWait));
      }
      if (!copied && !area.IsEmpty()) {
        CopyRenderTargetGDI(target, area);
      }
      // The colour pass skips this step because its alpha comes from the alpha pass that follows.
      if (mRenderTargetMode != TRenderTargetMode::kColourPass) {
        CopyRenderTarget(target);
      }
      break;
    }
    default:
      break;
  }
  mRenderTarget = {};
}

void TPlatformData::CopyRenderTarget(const TRenderTargetImage& target) { MakeRenderTargetOpaque(target); }

void TPlatformData::CopyRenderTargetGDI(const TRenderTargetImage& target, const TRect& rect) {
  if (const auto& back = mContext->GetBackBuffer()) {
    CopyRenderTargetArea(*back, target, rect, mErrors);
  }
}

void TPlatformData::CopyRenderTargetLocked(const TRenderTargetImage& target) {
  if (const auto& back = mContext->GetBackBuffer()) {
    CopyRenderTargetAlpha(*back, target);
  }
}

// Every path returns true: a refused viewport shows in the error report, the log and the flags,
// not in the result. `from` serves only to detect that nothing changes.
bool TPlatformData::SetRenderTarget(const std::shared_ptr<host::display::Surface>& from,
                                    const std::shared_ptr<host::display::Surface>& to) {
  auto* device = mContext->GetDevice();
  if (from == to || !device || !to) {
    return true;
  }
  device->SetRenderTarget(to);
  mDeviceTarget = to;
  const TRect kept = mDisplayRect;
  const float scale = ActiveViewportScale();
  // The display rectangle is kept in unscaled units, rounded to the nearest: a target 1200 wide at
  // scale 1.5 gives 800. ApplyViewport multiplies by the scale again.
  mDisplayRect = TRect(0, 0, static_cast<int32_t>(static_cast<float>(to->Width()) / scale + 0.5f),
                       static_cast<int32_t>(static_cast<float>(to->Height()) / scale + 0.5f));
  mScreenRect = mDisplayRect;
  Result result = ApplyViewport(mScreenRect, mDisplayRect);
  if (host::display::Failed(result)) {
    // Falls back to the previous display rectangle while the new target stays set on the device.
    mDisplayRect = kept;
    mErrors.Check(result, kSource, __LINE__);
    Log("Bad viewport in switching render target!");
    mScreenRect = mDisplayRect;
    result = ApplyViewport(mScreenRect, mDisplayRect);
    if (host::display::Failed(result)) {
      mErrors.Check(result, kSource, __LINE__);
      if (result == Result::DDERR_CURRENTLYNOTAVAIL) {
        const uint32_t bits = to->GetPixelFormat().bitCount;
        // Static, so other depths are logged once per process, however often the switch fails.
        static bool sLoggedOtherDepth = false;
        if (bits == kLowColourDepth) {
          Log("Failed to SetRenderTarget with bit depth 16");
          mContext->SetLowDepthTargetsFail();
          MarkDirectXBroken();
        } else if (!sLoggedOtherDepth) {
          sLoggedOtherDepth = true;
          Log("Failed to SetRenderTarget with alpha bit depth %d", static_cast<int>(bits));
        }
      }
    }
  }
  return true;
}
