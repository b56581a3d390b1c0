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
  // Shows `whole`, the rectangle of the front buffer that the window shows
  // (a window's place on the desktop, which may reach past the front
  // buffer's bounds when the window is partly off the screen); `area` is the
  // part of it inside the bounds, and the rest shows black. The window's
  // pixels are `whole`'s: `area` keeps its place in them.
  virtual void Show(const Surface& front, const TRect& area, const TRect& whole) = 0;
};

}  // namespace host::display
