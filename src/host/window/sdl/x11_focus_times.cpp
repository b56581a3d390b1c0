#include "host/window/sdl/x11_focus_times.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <vector>

#include "host/window/sdl/x11_host_link.h"

namespace host::window {

bool X11FocusTimes::Watch(Display* display, std::uint64_t window) {
  if (display == nullptr || window == 0) return false;
  if (mOpcode < 0) {
    int event = 0, error = 0, opcode = 0;
    // The version SDL asks for: a server may refuse a client a lower
    // version than it asked for before.
    int major = 2, minor = 2;
    Status status = BadRequest;
    const bool asked =
        XQueryExtension(display, "XInputExtension", &opcode, &event, &error) &&
        RunTrappingXErrors(display, [&] { status = XIQueryVersion(display, &major, &minor); });
    mOpcode = asked && status == Success && major >= 2 ? opcode : 0;
  }
  if (mOpcode == 0) return false;
  const auto xid = static_cast<Window>(window);
  return RunTrappingXErrors(display, [&] {
    // The masks the window has for all master devices (the toolkit's touch
    // events), with the focus event added.
    std::vector<unsigned char> bits(XIMaskLen(XI_LASTEVENT), 0);
    int count = 0;
    if (XIEventMask* had = XIGetSelectedEvents(display, xid, &count)) {
      for (int i = 0; i < count; ++i) {
        if (had[i].deviceid != XIAllMasterDevices) continue;
        for (int b = 0; b < had[i].mask_len && b < static_cast<int>(bits.size()); ++b)
          bits[static_cast<std::size_t>(b)] |= had[i].mask[b];
      }
      XFree(had);
    }
    XISetMask(bits.data(), XI_FocusIn);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    XISelectEvents(display, xid, &mask, 1);
  });
}

bool X11FocusTimes::ReadFocusIn(const _XEvent& event, std::uint64_t& window,
                                std::uint32_t& time) const {
  const XGenericEventCookie& cookie = event.xcookie;
  if (mOpcode <= 0 || cookie.type != GenericEvent || cookie.extension != mOpcode ||
      cookie.evtype != XI_FocusIn || cookie.data == nullptr)
    return false;
  const auto* focus = static_cast<const XIFocusInEvent*>(cookie.data);
  // As SDL takes the core events: a focus that stays inside the window, or
  // follows the pointer, or comes and goes with a grab (a key combination
  // of the desktop's) brings no focus.
  if (focus->detail == XINotifyInferior || focus->detail == XINotifyPointer ||
      focus->mode == XINotifyGrab || focus->mode == XINotifyUngrab)
    return false;
  window = focus->event;
  time = static_cast<std::uint32_t>(focus->time);
  return true;
}

}  // namespace host::window
