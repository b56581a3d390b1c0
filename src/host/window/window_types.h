#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/window/window_messages.h"

namespace host::window {

// A window of the window system. 0 is no window; handles are never reused
// while the system lives, so a stale handle simply names no window.
enum class WindowHandle : std::uint32_t { kNone = 0 };

// A cursor made by the window system; 0 is no cursor (an invisible pointer).
enum class CursorHandle : std::uint32_t { kNone = 0 };

// A rectangle in pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One message as the queue hands it out.
struct Message {
  WindowHandle window = WindowHandle::kNone;  // none for thread messages (quit)
  MessageId id = MessageId::kNull;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
  std::uint32_t time = 0;  // the window system's clock when it was queued
};

// A window's message handler: answers the message's result.
using WindowProcedure =
    std::function<std::intptr_t(WindowHandle, MessageId, std::uintptr_t, std::intptr_t)>;

// What a new window looks like.
struct WindowDesc {
  std::string title;               // UTF-8
  Rect placement{0, 0, 480, 360};  // outer rectangle (for a child, in its parent's client area)
  WindowHandle parent = WindowHandle::kNone;  // a host window makes the new window its child
  bool visible = false;
  bool resizable = false;
  WindowProcedure procedure;  // empty: every message gets the default handling
};

// The desktop's mode: the primary screen's size in pixels and its colour
// depth in bits per pixel.
struct ScreenMode {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  friend bool operator==(const ScreenMode&, const ScreenMode&) = default;
};

// One monitor: its whole rectangle and its work area (the part that panels
// and docks leave free), both in screen coordinates.
struct Monitor {
  Rect bounds;
  Rect workArea;
};

// ShowWindow's commands.
enum class ShowCommand { kHide, kShowNormal, kShow, kMinimize, kRestore };

// A cursor image: width × height pixels, 0xAARRGGBB, rows top first, and the
// hot spot (the pixel that points).
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;
};

enum class MessageBoxButtons { kOk, kOkCancel, kYesNo };
enum class MessageBoxIcon { kNone, kInformation, kExclamation, kError };
// The button that closed a message box (the classic numbers).
enum class MessageBoxResult { kNone = 0, kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

struct MessageBoxStyle {
  MessageBoxButtons buttons = MessageBoxButtons::kOk;
  MessageBoxIcon icon = MessageBoxIcon::kNone;
};

// Which messages PeekMessage may hand out: ids from first to last inclusive;
// both kNull takes every message.
struct MessageFilter {
  MessageId first = MessageId::kNull;
  MessageId last = MessageId::kNull;
  bool Admits(MessageId id) const;
};

enum class PeekMode { kKeep, kRemove };

// What TrackMouse asks for.
enum class MouseTracking : std::uint32_t {
  kHover = 1,   // one kMouseHover after the pointer rests for the hover time
  kLeave = 2,   // one kMouseLeave when the pointer leaves the client area
};
constexpr std::uint32_t operator|(MouseTracking a, MouseTracking b) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}

// How long the pointer rests before kMouseHover, in milliseconds.
inline constexpr std::uint32_t kHoverTimeMs = 400;

}  // namespace host::window
