// The display object's rectangles: the device viewport made from the screen
// rectangle, the display rectangle and the renderer's viewport, clamped to
// the target and scaled by the active viewport scale, and the stack of saved
// screen rectangles.
#include <algorithm>

#include "core/platform/log/log.h"
#include "core/render/display/platform_data.h"

using host::display::Result;

namespace {

constexpr const char* kViewportsSource = "dxviewports";

}  // namespace

Result TPlatformData::ApplyViewport(const TRect& rect, const TRect& bounds) {
  auto* device = mContext->GetDevice();
  if (!device) {
    return Result::E_POINTER;
  }
  const int32_t boundsWidth = bounds.Width();
  const int32_t boundsHeight = bounds.Height();
  if (boundsWidth <= 0 || boundsHeight <= 0) {
    return Result::E_INVALIDARG;
  }
  int32_t l = std::max(rect.left, 0);
  int32_t t = std::max(rect.top, 0);
  int32_t r = std::max(rect.right, l);
  int32_t b = std::max(rect.bottom, t);
  if (l >= boundsWidth) l = boundsWidth - 1;
  if (t >= boundsHeight) t = boundsHeight - 1;
  if (r > boundsWidth) r = boundsWidth;
  if (b > boundsHeight) b = boundsHeight;
  host::display::raster::Viewport viewport;
  viewport.x = static_cast<uint32_t>(l);
  viewport.y = static_cast<uint32_t>(t);
  viewport.width = static_cast<uint32_t>(r - l);
  viewport.height = static_cast<uint32_t>(b - t);
  const float scale = ActiveViewportScale();
  if (scale != 1.0f && scale > 0.0f) {
    auto scaled = [scale](uint32_t v) { return static_cast<uint32_t>(static_cast<float>(v) * scale + 0.5f); };
    viewport.x = scaled(viewport.x);
    viewport.y = scaled(viewport.y);
    viewport.width = scaled(viewport.width);
    viewport.height = scaled(viewport.height);
    // A scaled viewport never reaches past the scaled display.
    const uint32_t displayWidth = scaled(mWidth);
    const uint32_t displayHeight = scaled(mHeight);
    if (static_cast<float>(mWidth) < static_cast<float>(viewport.x + viewport.width) / scale) {
      viewport.width = displayWidth > viewport.x ? displayWidth - viewport.x : 0;
    }
    if (static_cast<float>(mHeight) < static_cast<float>(viewport.y + viewport.height) / scale) {
      viewport.height = displayHeight > viewport.y ? displayHeight - viewport.y : 0;
    }
  }
  const Result result = device->SetViewport(viewport);
  if (!host::display::Failed(result)) mClippedAway = false;
  return result;
}

bool TPlatformData::SetViewportRect() {
  if (!mContext->GetDevice()) {
    return false;
  }
  TRect visible;
  visible.Intersect(mScreenRect, mViewport);
  // A clip that leaves nothing of a screen rectangle that has room (a list's
  // row slid out of the list's window) is nothing to draw, not a viewport to
  // ask the device for: drawing stops until a viewport with room comes.
  if (!mScreenRect.IsEmpty() && visible.IsEmpty()) {
    mClippedAway = true;
    return true;
  }
  const Result result = ApplyViewport(visible, mDisplayRect);
  mErrors.Check(result, kViewportsSource, __LINE__);
  return !host::display::Failed(result);
}

void TPlatformData::SetViewportChecked(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!mContext->GetDevice()) {
    return;
  }
  const TRect kept = mScreenRect;
  mScreenRect = TRect(left, top, right, bottom);
  if (!SetViewportRect()) {
    Log("Bad viewport: %d, %d, %d, %d", left, top, right, bottom);
    mScreenRect = kept;
  }
}

bool TPlatformData::SetViewport(const TRect& rect) {
  mViewport = rect;
  return SetViewportRect();
}

void TPlatformData::PushViewport(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  mScreenRectStack.push_back(mScreenRect);
  SetViewportChecked(left, top, right, bottom);
}

Result TPlatformData::PopViewport() {
  // Popping more than was pushed leaves everything as it is.
  if (mScreenRectStack.empty()) {
    return Result::DD_OK;
  }
  mScreenRect = mScreenRectStack.back();
  mScreenRectStack.pop_back();
  return ApplyViewport(mScreenRect, mDisplayRect);
}
