#pragma once

#include <chrono>
#include <cstdint>

// Xlib's types stay out of this header (its macros clash with ordinary names).
typedef struct _XDisplay Display;

namespace host::window {

// Maps a top-level X11 window (raised) and waits at most `limit` for the
// server's notice that it is mapped. A window manager takes the map of a
// top-level window over and maps it in its own time: one that is hung
// never does, and the toolkit, which waits for that notice without limit as
// it shows a window, would wait for good. True when the window was already
// mapped or the notice came (it stays queued for the toolkit); false when
// it did not come in time: a notice is then queued on the connection for
// the toolkit's own wait, which ends at once, and the window shows when the
// window manager maps it.
bool MapWindowWithin(Display* display, std::uint64_t window, std::chrono::milliseconds limit);

}  // namespace host::window
