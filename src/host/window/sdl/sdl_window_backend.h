#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/window/sdl/sdl_event_translator.h"
#include "host/window/sdl/x11_focus_times.h"
#include "host/window/sdl/x11_host_link.h"
#include "host/window/window_backend.h"

namespace host::window {

// The window backend on SDL2: real windows, input from SDL's events, the
// pointer, the clipboard and message boxes through SDL. A game window
// inside a hosting program's X11 window is made a child of it, and the
// messages between them travel as X11 client messages (X11HostLink).
class SdlWindowBackend : public WindowBackend, private SdlWindowDirectory {
 public:
  // Starts SDL's video on the display the environment names; null, with
  // SDL's reason in `error`, when it cannot be opened. Video is started once
  // and kept: an X server may drop a connection that a program opens right
  // after closing its previous one, so probing first and opening again
  // fails now and then. A session bus that does not answer in time is left
  // out of the video's start (and of the process's later use of the bus),
  // which the notice report hears.
  static std::unique_ptr<SdlWindowBackend> Open(std::string* error = nullptr);
  ~SdlWindowBackend() override;

  // The translation of one event, posted to the system (tests feed events
  // through here; PumpEvents does it for SDL's queue).
  void HandleEvent(const SDL_Event& event);
  // The X11 window id of a window (0 when it has none).
  std::uint64_t X11WindowOf(WindowHandle window);

  const char* Name() const override { return "sdl"; }
  std::string LastError() const override { return SDL_GetError(); }
  void Attach(WindowSystem& system) override { mSystem = &system; }
  void SetDisplayLostReport(std::function<void(const char* words)> report) override;
  void SetNoticeReport(std::function<void(const std::string& words)> report) override;
  bool CreateNativeWindow(WindowHandle window, const WindowDesc& desc,
                          std::uint64_t hostParent) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void* NativeWindow(WindowHandle window) override { return SdlWindow(window); }
  void SetTitle(WindowHandle window, const std::string& utf8) override;
  void SetPlacement(WindowHandle window, const Rect& outer) override;
  Rect GetWindowRect(WindowHandle window) override;
  Rect GetClientRect(WindowHandle window) override;
  void GetClientOrigin(WindowHandle window, int& x, int& y) override;
  void Show(WindowHandle window, ShowCommand command) override;
  bool IsVisible(WindowHandle window) override;
  bool IsMinimized(WindowHandle window) override;
  bool Raise(WindowHandle window) override;
  void SetFullScreen(WindowHandle window, bool fullScreen) override;
  bool IsFullScreen(WindowHandle window) override;
  ScreenMode GetDesktopMode() override;
  Monitor GetMonitorNearest(const Rect& rect) override;
  bool GetCursorPosition(int& x, int& y) override;
  bool AttachHostWindow(std::uint64_t nativeId) override;
  bool IsHostWindowAlive(std::uint64_t nativeId) override;
  void DeliverToHostWindow(std::uint64_t nativeId, MessageId id, std::uintptr_t wParam,
                           std::intptr_t lParam) override;
  Rect GetHostClientRect(std::uint64_t nativeId) override;
  bool PumpEvents(std::uint32_t waitMs) override;
  void Wake() override;
  std::uint32_t NowMs() override { return SDL_GetTicks(); }
  void SetCapture(WindowHandle window) override;
  CursorHandle CreateCursor(const CursorImage& image) override;
  void DestroyCursor(CursorHandle cursor) override;
  CursorHandle ArrowCursor() override;
  void SetCursor(CursorHandle cursor) override;
  void ShowCursor(bool visible) override;
  bool SetClipboardText(const std::string& utf8) override;
  bool HasClipboardText() override;
  std::string GetClipboardText() override;
  MessageBoxResult ShowMessageBox(WindowHandle owner, const std::string& text,
                                  const std::string& caption,
                                  const MessageBoxStyle& style) override;

 private:
  SdlWindowBackend();
  SDL_Window* SdlWindow(WindowHandle window) const;
  // Where the pointer is, on the screen and in the window.
  static bool ReadPointer(SDL_Window* window, PointerPlace& place);
  // Whether a place read by ReadPointer lies inside the window.
  static bool InWindow(SDL_Window* window, const PointerPlace& place);
  // The place's point of the window in the frame's pixels.
  static void WindowToFrame(SDL_Window* window, const PointerPlace& place, float& frameX,
                            float& frameY);
  // Notes where the pointer is in the window's frame before the window
  // changes between full screen and a window; ReturnPointer puts it there
  // again once the window has its new place.
  void KeepPointer(WindowHandle window);
  void ReturnPointer(bool force);
  // A window that shows, moves or grows under a pointer at rest is told
  // where the pointer now is in it, with a mouse move, as the pointer's own
  // moves tell it: what the game takes for the mouse's place is then where
  // the player sees the pointer. Nothing is told when the window has
  // already heard of that place, or the pointer is not over it.
  void TellPointerAtRest(WindowHandle window);
  void ApplyCursor();
  void HandleHostMessage(const SDL_Event& event);
  // Tells the notice report, or keeps the words until there is one.
  void Tell(std::string words);
  // Shows the window as SDL_ShowWindow does, without waiting past a limit
  // for a window manager that does not map it (said once).
  void ShowSdlWindow(SDL_Window* sdl);
  // Asks again, about once a second, for the map of each window shown
  // whose map has not been made (a window manager that hung may have been
  // replaced by one that never heard of it); forgets those mapped, gone,
  // or hidden or minimized by the game.
  void AskAgainForAwaitedMaps();
  // Takes the server's time of a focus event of one of the windows, from
  // the extension event SDL sends as it reads it: its data is there only
  // while SDL hands the event to its watchers.
  static int SDLCALL WatchFocusTimes(void* backend, SDL_Event* event);

  WindowHandle HandleOfSdlWindow(std::uint32_t sdlWindowId) override;
  Rect OuterRectOf(WindowHandle window) override { return GetWindowRect(window); }
  Rect ClientRectOf(WindowHandle window) override { return GetClientRect(window); }

  struct CursorDeleter {
    void operator()(SDL_Cursor* cursor) const { SDL_FreeCursor(cursor); }
  };
  struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  };
  using CursorPtr = std::unique_ptr<SDL_Cursor, CursorDeleter>;
  using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

  // The pointer's place, asked of the server at most this often: the
  // message pump reads it each time it waits.
  static constexpr std::uint32_t kPointerRereadMs = 4;
  struct PointerReading {
    bool known = false;
    std::uint32_t readAt = 0;
    int x = 0;
    int y = 0;
  };
  PointerReading mPointer;

  // The pointer's place kept across a switch to or from full screen: in
  // the frame's pixels when it was over the window (the same point of the
  // game then lies under it), otherwise on the screen. SDL puts the pointer
  // back by its own last reading against the window's old place, which may
  // be outside the window. Kept while the window settles (its place is
  // set, then the server reports it), and given up after that.
  static constexpr std::uint32_t kKeepPointerMs = 1000;
  struct KeptPointer {
    WindowHandle window = WindowHandle::kNone;
    bool inFrame = false;
    float frameX = 0;
    float frameY = 0;
    int rootX = 0;  // where it is to go, or went last
    int rootY = 0;
    std::uint32_t until = 0;
  };
  KeptPointer mKeptPointer;
  // The last place each window heard the pointer at, by SDL window id, and
  // whether SDL has it too. SDL is not told of the places the backend tells
  // (a window moved under a resting pointer): until the pointer's next move
  // that SDL reports, SDL gives clicks and wheel turns its own older place,
  // and passes over a move to that older place as no move at all.
  struct ToldPointer {
    int x = 0;
    int y = 0;
    bool sdlKnows = true;
  };
  std::map<std::uint32_t, ToldPointer> mToldPointer;
  // Where the pointer was on the screen when each window appeared, kept
  // until the pointer is seen elsewhere: a pointer the player has not moved
  // since is not the game's, and a switch to or from full screen leaves it
  // where it is (a window that appears full screen lies under it wherever
  // it rests).
  struct ScreenPoint {
    int x = 0;
    int y = 0;
  };
  std::map<WindowHandle, ScreenPoint> mPointerAtShow;
  // Where each window's client area stood before it went full screen, for
  // its way back.
  std::map<WindowHandle, SDL_Rect> mWindowedPlace;

  WindowSystem* mSystem = nullptr;
  std::function<void(const std::string& words)> mNoticeReport;
  std::vector<std::string> mNotices;  // told once there is a report
  bool mSaidMapWait = false;
  // The windows shown whose map no window manager has made yet, by SDL's
  // window id, with when the map was last asked for (SDL's ticks).
  std::map<std::uint32_t, std::uint32_t> mMapsAwaited;
  SdlEventTranslator mTranslator{*this};
  X11HostLink mHostLink;
  X11FocusTimes mFocusTimes;
  bool mWatchingFocusTimes = false;  // the event watch below is added
  std::uint32_t mWakeEvent = 0;
  std::map<WindowHandle, WindowPtr> mWindows;
  std::set<WindowHandle> mEmbedded;  // children of a host window
  std::set<WindowHandle> mGoneWindows;  // destroyed by another program
  std::map<CursorHandle, CursorPtr> mCursors;
  std::uint32_t mNextCursor = 1;
  CursorHandle mArrow = CursorHandle::kNone;
  CursorHandle mCurrentCursor = CursorHandle::kNone;
  bool mCursorVisible = true;
};

}  // namespace host::window
