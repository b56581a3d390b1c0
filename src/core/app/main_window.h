#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/window/window_system.h"

class TPlatformImpl;
class TTexture;

// What the game window's procedure noted for the event pump: activation
// changes, a close request, a repaint, a mouse that left, the window hidden
// or shown again, and the mouse tracking both of them keep.
struct TWindowNotes {
  bool active = true;
  bool activationPending = false;
  bool appActive = true;
  bool appActivePending = false;
  bool closeRequested = false;
  bool suspended = false;
  bool repaintPending = false;
  bool displayChanged = false;
  bool leavePending = false;
  bool hiddenByMove = false;
  // Hover and leave tracking asked of the window system.
  bool hoverRequested = false;
  bool leaveTracked = false;
  // Clicks right after the window was activated by the mouse are dropped.
  bool clickGuard = false;
  std::uint32_t clickGuardStart = 0;
  // The last pointer position the window reported (packed as lParam).
  std::intptr_t mousePosition = 0;
};

// The game window: its creation, its window procedure, the host window it
// may live in, and which cursor the system shows over it. Main thread only.
class TMainWindow {
 public:
  explicit TMainWindow(TPlatformImpl& platform);
  // The window goes with its procedure cleared first, so that nothing
  // reaches the platform while it is destroyed.
  ~TMainWindow();
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // A later copy of the game asks this one to show its window: posted from
  // another thread to the game window, which raises itself.
  static constexpr host::window::MessageId kRaiseRequest = host::window::UserMessage(0x3F00);
  // Where the game window's handle is published for that thread.
  void SetMainWindowNote(std::shared_ptr<std::atomic<std::uint32_t>> note) {
    mMainWindowNote = std::move(note);
  }

  // ---- Hosting
  // Takes the host window that "-wnd=" names; false when it names no window.
  bool AttachHostWindow(std::uint64_t nativeId);
  host::window::WindowHandle HostWindow() const { return mHostWindow; }
  // Sends user message 0 with the flag to the host's window (hosted mode).
  void SendHostFullScreen(bool fullScreen);
  bool GetHostFullScreen() const { return mHostFullScreen; }

  // ---- The window
  // Makes the game window: a hidden top-level window titled "Lumenvale", or
  // a child of the host window. A host window that went away ends the
  // process with -1.
  void CreateMainWindow();
  host::window::WindowHandle MainWindow() const { return mMainWindow; }
  // The window procedure.
  std::intptr_t WindowProc(host::window::WindowHandle window, host::window::MessageId id,
                           std::uintptr_t wParam, std::intptr_t lParam);
  TWindowNotes& Notes() { return mNotes; }
  const TWindowNotes& Notes() const { return mNotes; }
  // UTF-8 mode ("utf8mode"): typed characters reach the engine as Unicode
  // code points instead of single bytes. Read when the platform is made and
  // again when the window is made (so "settings.xml" counts); once on it
  // stays on.
  bool IsUtf8Mode() const { return mUtf8Mode; }
  bool IsActive();
  bool IsFullScreen();
  bool SetFullScreen(bool fullScreen);

  // ---- Cursor visibility
  // Shows or hides the engine's cursor over the game window.
  void ShowCursor(bool visible);
  bool IsCursorVisible() const { return mCursorVisible; }
  // A cursor image with its hot spot: the normal cursor, or with `second`
  // the second cursor, which is shown instead of the normal one while it is
  // set. A null normal cursor shows the built-in cursor. The engine draws the
  // cursor itself: over the client area the system shows none. In an
  // embedded game ("activex" is "1") the second cursor becomes a system
  // cursor. Needs the renderer; before it there is nothing to show.
  void SetCursor(std::shared_ptr<TTexture> texture, std::int32_t hotX, std::int32_t hotY,
                 bool second);
  // The system's arrow instead of the engine's cursor (a host paused the
  // game), or the engine's cursor back.
  void ShowSystemArrow(bool show);
  // Makes the embedded game's system cursor from a texture's top-left 32 x
  // 32 pixels; false outside an embedded game or when it cannot be made.
  bool MakeSystemCursor(const std::shared_ptr<TTexture>& texture, std::int32_t hotX,
                        std::int32_t hotY);

 private:
  void ActivationChange(bool active);
  void AppActivationChange(bool shown);
  // The cursor the system shows over the client area: none while the
  // engine draws its own (or the embedded game's system cursor).
  void ApplyCursorVisibility();
  bool IsHostedMode() const;

  TPlatformImpl& mPlatform;
  host::window::WindowSystem& mWindows;
  host::window::WindowHandle mMainWindow = host::window::WindowHandle::kNone;
  host::window::WindowHandle mHostWindow = host::window::WindowHandle::kNone;
  std::shared_ptr<std::atomic<std::uint32_t>> mMainWindowNote;
  TWindowNotes mNotes;
  bool mUtf8Mode = false;
  bool mHostFullScreen = false;
  bool mCursorVisible = true;
  bool mSystemArrowShown = false;
  // The second cursor as a system cursor (embedded games).
  host::window::CursorHandle mSystemCursor = host::window::CursorHandle::kNone;
};
