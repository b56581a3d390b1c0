/*
 * Paints a frame with device clears alone: the whole target first, then one small rectangle each
 * for the bar and the pointer mark, paced by the clock passed in.
 */
#include "game/frame_painter.h"

#include <algorithm>
#include <span>

#include "core/render/renderer/trenderer.h"
#include "host/display/caps.h"

namespace {
constexpr uint32_t kBackground = 0xFF1E2A3A;
constexpr uint32_t kBar = 0xFFE0A030;
constexpr uint32_t kPointer = 0xFFF0F0F0;
constexpr uint32_t kBarPeriodMs = 4000;
constexpr int32_t kBarHeight = 8;
constexpr int32_t kPointerSide = 6;
}  // namespace

TFramePainter::TFramePainter(TRenderer& renderer, std::function<uint32_t()> clock)
    : mRenderer(renderer), mClock(std::move(clock)) {}

bool TFramePainter::Paint(int32_t mouseX, int32_t mouseY) {
  TPlatformData& display = mRenderer.Display();
  if (!display.IsDisplayReady()) return false;
  const uint32_t now = mClock();
  // Unsigned subtraction keeps the interval right when the millisecond count wraps; the flag lets
  // the first frame through whatever the clock reads.
  if (mPaintedOnce && now - mLastFrameMs < kFrameIntervalMs) return false;
  // A refusal here leaves the last frame's time unchanged, so the next call may try again at once.
  if (!mRenderer.BeginDraw(false)) return false;
  uint32_t width = 0, height = 0;
  bool fullScreen = false;
  display.GetDisplayMode(width, height, fullScreen);
  const auto w = static_cast<int32_t>(width);
  const auto h = static_cast<int32_t>(height);
  if (auto* device = display.Context().GetDevice()) {
    namespace clear = host::display::clear_flags;
    device->Clear({}, clear::kTarget, kBackground, 1.0f, 0);
    // At width 1920 and 5000 ms, 1920 * 1000 / 4000 gives 480 pixels.
    const auto barWidth = static_cast<int32_t>(static_cast<int64_t>(w) * (now % kBarPeriodMs) / kBarPeriodMs);
    const TRect bar(0, h - kBarHeight, std::max(barWidth, 1), h);
    device->Clear(std::span<const TRect>(&bar, 1), clear::kTarget, kBar, 1.0f, 0);
    if (mouseX >= 0 && mouseY >= 0 && mouseX < w && mouseY < h) {
      // Cut off at the edges: x 797 in a width of 800 spans 797 to 800.
      const TRect mark(mouseX, mouseY, std::min(mouseX + kPointerSide, w), std::min(mouseY + kPointerSide, h));
      device->Clear(std::span<const TRect>(&mark, 1), clear::kTarget, kPointer, 1.0f, 0);
    }
  }
  mRenderer.EndDraw(true);
  mPaintedOnce = true;
  mLastFrameMs = now;
  ++mFrames;
  return true;
}
