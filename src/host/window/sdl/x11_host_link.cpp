#include "host/window/sdl/x11_host_link.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace host::window {
namespace {

// X errors while a trap is set are counted instead of ending the process.
int gTrappedErrors = 0;

// Who hears of a lost connection.
std::function<void(const char*)> gLostConnectionReport;

// A connection to the X server is lost for good: what is known is said, that
// the connection to the display was lost, on standard error and to the
// report, and the process ends with 1 as Xlib's own handler ends it. The
// error number Xlib's own handler would name is left out: Xlib comes here
// after calls that leave errno as an earlier, unrelated call set it (a
// folder that already existed gave "fatal IO error 17 (File exists)").
int OnLostConnection(Display* display) {
  const char* name = DisplayString(display);
  char words[512];
  std::snprintf(words, sizeof words,
                "the connection to the X server of the display \"%s\" was lost", name);
  if (gLostConnectionReport) gLostConnectionReport(words);
  std::fprintf(stderr, "The connection to the X server of the display \"%s\" was lost.\n", name);
  std::fflush(stderr);
  std::exit(1);
}

int CountError(Display*, XErrorEvent*) {
  ++gTrappedErrors;
  return 0;
}

// An error of a request made outside a trap: said once, then let pass.
int OnStrayError(Display* display, XErrorEvent* error) {
  static bool said = false;
  if (said) return 0;
  said = true;
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr,
               "X error left without effect: %s (request %d.%d, resource 0x%lx); the game goes "
               "on\n",
               text, error->request_code, error->minor_code, error->resourceid);
  return 0;
}

// Catches the X errors of the requests made while it lives (the previous
// handler, SDL's, comes back at the end). The UI thread's only.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : mDisplay(display) {
    XSync(mDisplay, False);
    gTrappedErrors = 0;
    mPrevious = XSetErrorHandler(CountError);
  }
  ~ErrorTrap() { XSetErrorHandler(mPrevious); }
  // Flushes the requests and answers whether none failed.
  bool Succeeded() {
    XSync(mDisplay, False);
    return gTrappedErrors == 0;
  }

 private:
  Display* mDisplay;
  XErrorHandler mPrevious;
};

}  // namespace

void KeepXErrorsNonFatal() { XSetErrorHandler(OnStrayError); }

void ReportLostXConnections(std::function<void(const char* words)> report) {
  gLostConnectionReport = std::move(report);
  XSetIOErrorHandler(OnLostConnection);
}

bool RunTrappingXErrors(Display* display, const std::function<void()>& action) {
  ErrorTrap trap(display);
  action();
  return trap.Succeeded();
}

bool HasWindowManager(Display* display) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  const bool named = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &items, &left, &data) == Success &&
                     data != nullptr && items == 1;
  if (data != nullptr) XFree(data);
  return named;
}

void CoverRect(Display* display, std::uint64_t window, const Rect& rect) {
  RunTrappingXErrors(display, [&] {
    XMoveResizeWindow(display, static_cast<Window>(window), rect.left, rect.top,
                      static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()));
    XRaiseWindow(display, static_cast<Window>(window));
  });
}

bool QueryPointer(Display* display, std::uint64_t window, PointerPlace& place) {
  bool sameScreen = false;
  const bool asked = RunTrappingXErrors(display, [&] {
    Window root = None, child = None;
    unsigned int buttons = 0;
    sameScreen = XQueryPointer(display, static_cast<Window>(window), &root, &child, &place.rootX,
                               &place.rootY, &place.windowX, &place.windowY, &buttons) == True;
  });
  return asked && sameScreen;
}

void DestroyWindowThatMayBeGone(Display* display, std::uint64_t window,
                           const std::function<void()>& destroy) {
  RunTrappingXErrors(display, [&] {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, static_cast<Window>(window), &attributes)) {
      XEvent unmap{};
      unmap.xunmap.type = UnmapNotify;
      unmap.xunmap.display = display;
      unmap.xunmap.event = static_cast<Window>(window);
      unmap.xunmap.window = static_cast<Window>(window);
      XPutBackEvent(display, &unmap);
    }
    destroy();
  });
}

X11HostLink::~X11HostLink() {
  if (mDisplay) XCloseDisplay(mDisplay);
}

bool X11HostLink::Open() {
  if (mDisplay) return true;
  mDisplay = XOpenDisplay(nullptr);
  if (!mDisplay) return false;
  mAtom = XInternAtom(mDisplay, kHostMessageAtomName, False);
  return true;
}

bool X11HostLink::IsWindow(std::uint64_t window) {
  if (!Open() || window == 0 || window > 0xFFFFFFFFu) return false;
  ErrorTrap trap(mDisplay);
  XWindowAttributes attributes;
  const Status status = XGetWindowAttributes(mDisplay, static_cast<Window>(window), &attributes);
  return trap.Succeeded() && status != 0;
}

bool X11HostLink::GetSize(std::uint64_t window, int& width, int& height) {
  if (!Open() || window == 0 || window > 0xFFFFFFFFu) return false;
  ErrorTrap trap(mDisplay);
  XWindowAttributes attributes;
  const Status status = XGetWindowAttributes(mDisplay, static_cast<Window>(window), &attributes);
  if (!trap.Succeeded() || status == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

bool X11HostLink::Reparent(std::uint64_t child, std::uint64_t parent, int x, int y) {
  if (!Open()) return false;
  ErrorTrap trap(mDisplay);
  XReparentWindow(mDisplay, static_cast<Window>(child), static_cast<Window>(parent), x, y);
  XMapWindow(mDisplay, static_cast<Window>(child));
  return trap.Succeeded();
}

bool X11HostLink::Send(std::uint64_t window, MessageId id, std::uintptr_t wParam,
                       std::intptr_t lParam) {
  if (!Open()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = mAtom;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(static_cast<std::uint32_t>(id));
  event.xclient.data.l[1] = static_cast<long>(static_cast<std::uint32_t>(wParam));
  event.xclient.data.l[2] = static_cast<long>(static_cast<std::uint32_t>(lParam));
  ErrorTrap trap(mDisplay);
  XSendEvent(mDisplay, static_cast<Window>(window), False, NoEventMask, &event);
  return trap.Succeeded();
}

bool X11HostLink::ReadMessage(const XEvent& event, std::uint64_t& window, Message& message) {
  if (event.type != ClientMessage || !Open() || event.xclient.message_type != mAtom ||
      event.xclient.format != 32) {
    return false;
  }
  window = event.xclient.window;
  message.id = static_cast<MessageId>(static_cast<std::uint32_t>(event.xclient.data.l[0]));
  message.wParam = static_cast<std::uint32_t>(event.xclient.data.l[1]);
  message.lParam = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.xclient.data.l[2]));
  return true;
}

}  // namespace host::window
