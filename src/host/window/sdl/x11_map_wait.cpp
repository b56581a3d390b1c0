#include "host/window/sdl/x11_map_wait.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <cerrno>

namespace host::window {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the window's map notice is queued, looked for without taking any
// event from the queue.
struct MapSeen {
  ::Window window = 0;
  bool seen = false;
};

Bool NoteMapNotice(Display*, XEvent* event, XPointer arg) {
  auto* look = reinterpret_cast<MapSeen*>(arg);
  if (event->type == MapNotify && event->xmap.window == look->window) look->seen = true;
  return False;
}

}  // namespace

bool MapWindowWithin(Display* display, std::uint64_t window, std::chrono::milliseconds limit) {
  const auto xid = static_cast<::Window>(window);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsUnmapped)
    return true;
  const auto end = Clock::now() + limit;
  XMapRaised(display, xid);
  MapSeen look{xid, false};
  for (;;) {
    // Reads what the server has sent and looks through the queue.
    XEvent unused;
    XCheckIfEvent(display, &unused, &NoteMapNotice, reinterpret_cast<XPointer>(&look));
    if (look.seen) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
  }
  XEvent notice{};
  notice.xmap.type = MapNotify;
  notice.xmap.send_event = True;
  notice.xmap.display = display;
  notice.xmap.event = xid;
  notice.xmap.window = xid;
  XPutBackEvent(display, &notice);
  return false;
}

}  // namespace host::window
