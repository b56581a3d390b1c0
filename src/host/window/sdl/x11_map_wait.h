#pragma once

#include <chrono>
#include <cstdint>

// Xlib's types stay out of this header (its macros clash with ordinary names).
typedef struct _XDisplay Display;

namespace host::window {

// How the wait for a window's map ended.
enum class MapWait {
  kMapped,     // the window was already mapped, or its notice came
  kManaged,    // a window manager took the window and keeps it unmapped for now
               // (started iconic)
  kNotInTime,  // the notice did not come within the limit
  kCut,        // the game was asked to close first (host/os/close_asked.h)
};

// Maps a top-level X11 window (raised) and waits at most `limit` for the
// server's notice that it is mapped, and no longer than until the game is
// asked to close. A window manager takes the map of a top-level window over
// and maps it in its own time: one that is hung never does, and the
// toolkit, which waits for that notice without limit as it shows a window,
// would wait for good. When the notice came it stays queued for the
// toolkit; when it did not, a notice is queued on the connection for the
// toolkit's own wait, which ends at once, and the window shows when the
// window manager maps it.
MapWait MapWindowWithin(Display* display, std::uint64_t window, std::chrono::milliseconds limit);

// For a window whose map MapWindowWithin did not see: true while it is
// still not mapped and no window manager has taken it over, and then asks
// for its map again (a window manager that hung and was replaced never
// heard of the first request, and one that starts adopts only the windows
// already mapped); false once it is mapped or managed (a window manager
// that keeps it unmapped is not asked again: it might take the request for
// one to show it at once).
bool AskAgainForMap(Display* display, std::uint64_t window);

}  // namespace host::window
