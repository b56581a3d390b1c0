#include "host/window/sdl/x11_map_wait.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "host/os/close_asked.h"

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

// The state a window manager that has taken the window over keeps for it
// (ICCCM's WM_STATE: NormalState, IconicState, ...); nothing while none has.
std::optional<long> ManagedState(Display* display, ::Window window) {
  const Atom state = XInternAtom(display, "WM_STATE", True);
  if (state == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, state, 0, 2, False, AnyPropertyType, &type,
                                       &format, &items, &left, &data) == Success;
  std::optional<long> managed;
  if (read && type != None)
    managed = format == 32 && items >= 1 && data != nullptr ? reinterpret_cast<long*>(data)[0]
                                                            : NormalState;
  if (data != nullptr) XFree(data);
  return managed;
}

}  // namespace

MapWait MapWindowWithin(Display* display, std::uint64_t window, std::chrono::milliseconds limit) {
  const auto xid = static_cast<::Window>(window);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsUnmapped)
    return MapWait::kMapped;
  const auto end = Clock::now() + limit;
  XMapRaised(display, xid);
  MapSeen look{xid, false};
  MapWait outcome = MapWait::kNotInTime;
  for (;;) {
    // Reads what the server has sent and looks through the queue.
    XEvent unused;
    XCheckIfEvent(display, &unused, &NoteMapNotice, reinterpret_cast<XPointer>(&look));
    if (look.seen) return MapWait::kMapped;
    // A window manager that starts the window iconic keeps it unmapped for
    // now (one that shows it maps it next).
    if (ManagedState(display, xid) == IconicState) {
      outcome = MapWait::kManaged;
      break;
    }
    if (host::os::CloseAsked()) {
      outcome = MapWait::kCut;
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd readable{ConnectionNumber(display), POLLIN, 0};
    const auto step = std::min<std::chrono::milliseconds>(left, host::os::kCloseAskedLook);
    if (poll(&readable, 1, static_cast<int>(step.count())) < 0 && errno != EINTR) break;
  }
  XEvent notice{};
  notice.xmap.type = MapNotify;
  notice.xmap.send_event = True;
  notice.xmap.display = display;
  notice.xmap.event = xid;
  notice.xmap.window = xid;
  XPutBackEvent(display, &notice);
  return outcome;
}

bool AskAgainForMap(Display* display, std::uint64_t window) {
  const auto xid = static_cast<::Window>(window);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xid, &attributes) || attributes.map_state != IsUnmapped ||
      ManagedState(display, xid))
    return false;
  XMapRaised(display, xid);
  XFlush(display);
  return true;
}

}  // namespace host::window
