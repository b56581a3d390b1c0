#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/window/window_types.h"

namespace host::window {

class WindowSystem;

// The platform side of the window system: native windows, the events that
// become input messages, the pointer, the clipboard and message boxes. The
// window system keeps handles, queues, timers, capture, focus and key state
// itself and calls these operations on the thread that made the backend
// (the UI thread), except Wake, which any thread may call.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // "sdl" or "memory".
  virtual const char* Name() const = 0;
  // Why the backend's latest request failed, in its own words (empty when
  // it keeps none).
  virtual std::string LastError() const { return {}; }

  // Connects the backend to the system its messages go to; called once, by
  // the system's constructor, before any other operation.
  virtual void Attach(WindowSystem& system) = 0;

  // Who hears that the connection to the display is lost for good (the X
  // server went away), in words that name the display, just before the
  // backend says so on standard error and ends the process with 1:
  // `report` is the game's last chance to note why it ended. It may run on any thread
  // that was talking to the display. A backend without a display to lose
  // never calls it.
  virtual void SetDisplayLostReport(std::function<void(const char* words)> report) {
    static_cast<void>(report);
  }

  // Who hears what the player should know of the desktop the windows live
  // on and that the backend works around (a service left out because it
  // did not answer, a window manager that keeps a window waiting), in
  // words, once each, on the thread that made the backend. What came up
  // before the report was set (as the backend started) is told at once.
  virtual void SetNoticeReport(std::function<void(const std::string& words)> report) {
    static_cast<void>(report);
  }

  // Makes the native window for a new handle; false when it cannot. With a
  // host window's native id (not 0) the window becomes that window's child.
  virtual bool CreateNativeWindow(WindowHandle window, const WindowDesc& desc,
                                  std::uint64_t hostParent) = 0;
  // Destroys the native window of the handle (nothing for unknown handles).
  virtual void DestroyNativeWindow(WindowHandle window) = 0;
  // The native object behind the handle for devices that draw into it (an
  // SDL_Window* under SDL), or null.
  virtual void* NativeWindow(WindowHandle window) = 0;

  virtual void SetTitle(WindowHandle window, const std::string& utf8) = 0;
  // Moves and sizes the window (outer rectangle).
  virtual void SetPlacement(WindowHandle window, const Rect& outer) = 0;
  // The outer rectangle, and the client rectangle (left and top 0).
  virtual Rect GetWindowRect(WindowHandle window) = 0;
  virtual Rect GetClientRect(WindowHandle window) = 0;
  // Where the client area's top-left corner is, in screen coordinates (the
  // outer rectangle's corner plus the frame's left and top edges).
  virtual void GetClientOrigin(WindowHandle window, int& x, int& y) = 0;
  virtual void Show(WindowHandle window, ShowCommand command) = 0;
  virtual bool IsVisible(WindowHandle window) = 0;
  virtual bool IsMinimized(WindowHandle window) = 0;
  // Raises the window and gives it the keyboard; false when refused.
  virtual bool Raise(WindowHandle window) = 0;
  // Covers the monitor the window is on with the window, keeping the
  // desktop's mode (or gives the window its frame and placement back).
  virtual void SetFullScreen(WindowHandle window, bool fullScreen) = 0;
  virtual bool IsFullScreen(WindowHandle window) = 0;

  // The desktop's mode as the display has it now.
  virtual ScreenMode GetDesktopMode() = 0;
  // The monitor that the rectangle (screen coordinates) lies on most, or the
  // nearest one.
  virtual Monitor GetMonitorNearest(const Rect& rect) = 0;
  // Where the pointer is, in screen coordinates, with a window's client area
  // counted in the pixels its mouse messages report; false when unknown.
  virtual bool GetCursorPosition(int& x, int& y) = 0;

  // Host windows that belong to another program (an embedding page): the
  // native id given on the command line. Attach answers whether it names a
  // live window; Alive asks again later; Deliver sends it one message.
  virtual bool AttachHostWindow(std::uint64_t nativeId) = 0;
  virtual bool IsHostWindowAlive(std::uint64_t nativeId) = 0;
  virtual void DeliverToHostWindow(std::uint64_t nativeId, MessageId id, std::uintptr_t wParam,
                                   std::intptr_t lParam) = 0;
  // The host window's client rectangle (left and top 0; empty when it is
  // gone or cannot be asked).
  virtual Rect GetHostClientRect(std::uint64_t nativeId) = 0;

  // Turns the platform's pending events into messages (posted through the
  // system). When waitMs is not 0 and nothing is pending, waits up to that
  // long for the first event and answers true; answers false when it cannot
  // wait for events (the system then waits on its queue instead).
  virtual bool PumpEvents(std::uint32_t waitMs) = 0;
  // Ends a PumpEvents wait early; any thread may call it.
  virtual void Wake() = 0;

  // The clock that stamps messages and runs timers and hover, in
  // milliseconds (wrapping at 32 bits).
  virtual std::uint32_t NowMs() = 0;

  // Pointer capture: events outside the window still reach it.
  virtual void SetCapture(WindowHandle window) = 0;

  virtual CursorHandle CreateCursor(const CursorImage& image) = 0;
  virtual void DestroyCursor(CursorHandle cursor) = 0;
  // The standard arrow.
  virtual CursorHandle ArrowCursor() = 0;
  // The cursor shown over the game's windows (none: no image).
  virtual void SetCursor(CursorHandle cursor) = 0;
  virtual void ShowCursor(bool visible) = 0;

  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual bool HasClipboardText() = 0;
  virtual std::string GetClipboardText() = 0;

  // Shows a modal message box and answers the button that closed it.
  virtual MessageBoxResult ShowMessageBox(WindowHandle owner, const std::string& text,
                                          const std::string& caption,
                                          const MessageBoxStyle& style) = 0;
};

}  // namespace host::window
