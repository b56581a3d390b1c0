#pragma once

#include "base/math/rect.h"

namespace host::display {

class Surface;

// Where presented frames go: a window (sdl/) or memory (memory/). The device
// calls Show on the thread that made it whenever the front buffer changed;
// changes made on other threads are shown at the next
// DisplayDevice::PresentPending.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows `area` of the front buffer (inside its bounds).
  virtual void Show(const Surface& front, const TRect& area) = 0;
};

}  // namespace host::display
