#pragma once

#include <cstdint>
#include <functional>

class TRenderer;

// Draws the frames of the display while no scene draws them: the
// background, a bar that runs along the bottom once every few seconds (so
// a series of frames shows that the game is alive) and a mark under the
// pointer. At most one frame per frame interval; nothing while the display
// is not open.
class TFramePainter {
 public:
  static constexpr uint32_t kFrameIntervalMs = 16;

  TFramePainter(TRenderer& renderer, std::function<uint32_t()> clock);

  // Draws and presents a frame when one is due; true when one was presented.
  bool Paint(int32_t mouseX, int32_t mouseY);
  uint32_t FramesPainted() const { return mFrames; }

 private:
  TRenderer& mRenderer;
  std::function<uint32_t()> mClock;
  bool mPaintedOnce = false;
  uint32_t mLastFrameMs = 0;
  uint32_t mFrames = 0;
};
