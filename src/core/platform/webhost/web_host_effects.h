#pragma once

#include <cstdint>

#include "core/platform/gamestate/master_volume.h"

// What the web-host bridge does to the world around it, installed by the
// platform (tests install a recording one).
class IWebHostEffects : public IMasterVolume {
 public:
  // Posts one piece of a call text to the host window: user message 0 with
  // the piece's bytes 0 to 3 and 4 to 7 as little-endian numbers.
  virtual void PostToHost(std::uint32_t low, std::uint32_t high) = 0;
  // The system's millisecond tick (not the platform time, which leaves out
  // the host's pauses).
  virtual std::uint32_t TickMs() = 0;
  // While the host pauses the game: the game cursor hides and the arrow shows.
  virtual void ShowPauseCursor() = 0;
  // The host resumed: the game cursor comes back.
  virtual void RestoreGameCursor() = 0;
  // The mouse capture is given up (a host program takes the pause).
  virtual void ReleaseMouseCapture() = 0;
};
