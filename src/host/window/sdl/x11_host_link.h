#pragma once

#include <cstdint>
#include <functional>

#include "host/window/window_types.h"

// Xlib's types stay out of this header (its macros clash with ordinary names).
typedef struct _XDisplay Display;
union _XEvent;

namespace host::window {

// The name of the X11 atom that marks window messages between the game and
// the program that hosts it. A message travels as a ClientMessage event of
// this type, format 32, data.l = { message id, wParam, lParam } (each 32
// bits), sent to the receiving window.
inline constexpr const char* kHostMessageAtomName = "ENGINE_WINDOW_MESSAGE";

// Runs the action with the X errors of the display's requests caught
// instead of ending the process (Xlib's default), and answers whether none
// came. For requests that may meet a window another program destroyed.
bool RunTrappingXErrors(Display* display, const std::function<void()>& action);

// Keeps the X errors of requests made outside RunTrappingXErrors from
// ending the process, as Xlib's own handler does at the first one: any
// request may meet a window that another program destroyed meanwhile (the
// game's own window among them), and the game then goes on to its own end.
// The first such error is said on standard error. Process-wide; handlers
// set for a while later (the traps, the toolkit's) give it back.
void KeepXErrorsNonFatal();

// Makes `report` hear of a connection to an X server that is lost for good
// (the server went away), in words that say what is known: that the
// connection to the display was lost. The same goes to standard error, and
// the process ends with 1, as Xlib's own handler ends it (without the
// error number that one names, which is often an earlier call's).
// Process-wide, as Xlib's handler is; a later call replaces the report
// (none: standard error alone).
void ReportLostXConnections(std::function<void(const char* words)> report);

// Destroys a game window through `destroy` (which calls the toolkit) with
// X errors caught. When the window is already gone (a host took the
// embedded window down along with its own, or another program destroyed
// it), the unmap notice that the toolkit waits for while it hides a window
// is queued first, as it can never come from the server.
void DestroyWindowThatMayBeGone(Display* display, std::uint64_t window,
                           const std::function<void()>& destroy);

// Whether a window manager runs on the display: one that follows the
// desktop conventions names its check window on the root window.
bool HasWindowManager(Display* display);

// Moves and sizes the window to the rectangle (root coordinates) and
// raises it, as a window manager does for a full-screen window. Without a
// window manager nobody else would: the window would keep its size while
// SDL takes it for the monitor's.
void CoverRect(Display* display, std::uint64_t window, const Rect& rect);

// Where the pointer is, asked of the server: in the root window's
// coordinates and relative to the window's inside. False when it is on
// another screen than the window's (or the window is gone).
struct PointerPlace {
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
};
bool QueryPointer(Display* display, std::uint64_t window, PointerPlace& place);

// A connection of our own to the X server, for the windows of a hosting
// program: checking that one exists, making the game window its child, and
// sending it messages. Opened on first use; closed with the object.
class X11HostLink {
 public:
  X11HostLink() = default;
  ~X11HostLink();
  X11HostLink(const X11HostLink&) = delete;
  X11HostLink& operator=(const X11HostLink&) = delete;

  // Connects to the display of $DISPLAY; false when there is none.
  bool Open();
  // Whether the id names an existing window.
  bool IsWindow(std::uint64_t window);
  // The window's size (its inside: X11 windows have no frame of their own);
  // false when the id names no window.
  bool GetSize(std::uint64_t window, int& width, int& height);
  // Makes `child` a child of `parent` at (x, y); false on an X error.
  bool Reparent(std::uint64_t child, std::uint64_t parent, int x, int y);
  // Sends one message to the window (no answer).
  bool Send(std::uint64_t window, MessageId id, std::uintptr_t wParam, std::intptr_t lParam);

  // The message that a ClientMessage event carries, when it is one of ours
  // (the atom's value is the same on every connection to the server).
  bool ReadMessage(const _XEvent& event, std::uint64_t& window, Message& message);

 private:
  Display* mDisplay = nullptr;
  unsigned long mAtom = 0;
};

}  // namespace host::window
