#pragma once

#include <cstdint>

// Xlib's types stay out of this header (its macros clash with ordinary names).
typedef struct _XDisplay Display;
union _XEvent;

namespace host::window {

// When the keyboard focus came to a window, by the X server's clock, which
// also times its input events. The core focus events carry no time, and
// SDL stamps an event when the game reads it: a game that is busy for a
// while reads a focus and a click the player made a good while later in
// one pass, at one time. The input extension's focus events carry the
// server's time; they are asked for on each window, beside the extension
// events the window had (SDL's own), on the toolkit's connection.
class X11FocusTimes {
 public:
  // Asks for the focus events of the window. False where the server has
  // no such events (no input extension 2), or the window is gone.
  bool Watch(Display* display, std::uint64_t window);

  // The window and the server time of a focus event asked for here, read
  // from an extension event whose data Xlib has fetched; false for any
  // other event.
  bool ReadFocusIn(const _XEvent& event, std::uint64_t& window, std::uint32_t& time) const;

 private:
  // The input extension's major opcode on the display; -1 before it is
  // known, 0 where there is none.
  int mOpcode = -1;
};

}  // namespace host::window
