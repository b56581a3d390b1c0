#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "host/window/message_queue.h"
#include "host/window/virtual_keys.h"
#include "host/window/window_backend.h"
#include "host/window/window_types.h"

namespace host::window {

// The engine's windows and their messages. Windows have handles and a
// procedure that receives their messages; each thread has its own queue,
// which holds what was posted to that thread's windows and the input of the
// backend (keys, characters, the mouse, activation, size, close requests).
// Paint, timer and hover messages are made when the queue is asked and has
// nothing posted, as a desktop system does.
//
// Made once by start-up (CreateWindowSystem) and passed to its users. Its
// operations run on the thread that made it, unless an operation says that
// any thread may call it.
class WindowSystem {
 public:
  explicit WindowSystem(std::unique_ptr<WindowBackend> backend);
  // Destroys the windows that are left (without messages).
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  WindowBackend& Backend() { return *mBackend; }
  const char* BackendName() const { return mBackend->Name(); }
  // See WindowBackend::SetDisplayLostReport.
  void SetDisplayLostReport(std::function<void(const char* words)> report) {
    mBackend->SetDisplayLostReport(std::move(report));
  }
  // See WindowBackend::SetNoticeReport.
  void SetNoticeReport(std::function<void(const std::string& words)> report) {
    mBackend->SetNoticeReport(std::move(report));
  }

  // ---- Windows

  // Makes a window owned by the calling thread; none when the parent is not
  // a window or the backend refuses.
  WindowHandle CreateWindow(const WindowDesc& desc);
  // Sends kDestroy to the window, destroys its children the same way, and
  // forgets it: its posted messages, timers, capture and focus go with it.
  // A host window is only forgotten. False for a handle that names nothing.
  bool DestroyWindow(WindowHandle window);
  bool IsWindow(WindowHandle window) const;
  // The parent given at creation, or none.
  WindowHandle GetParent(WindowHandle window) const;
  // Replaces the window's procedure; an empty one leaves it the default
  // handling only (done before a window outlives the object it calls).
  void SetProcedure(WindowHandle window, WindowProcedure procedure);
  // What a window does with a message it does not handle itself: kClose
  // destroys the window, Alt+F4 sends kClose, kPaint validates, kSetCursor
  // over the client area shows the window's cursor, kHitTest answers the
  // client area, kEraseBackground answers 1; everything else answers 0.
  std::intptr_t DefaultProcedure(WindowHandle window, MessageId id, std::uintptr_t wParam,
                                 std::intptr_t lParam);

  // A window of another program that hosts the game (its native id, from
  // the command line). None when the id names no live window. Messages sent
  // or posted to the handle go to that program; the game window becomes its
  // child when created with it as parent.
  WindowHandle AttachHostWindow(std::uint64_t nativeId);
  // Whether the handle is a host window.
  bool IsHostWindow(WindowHandle window) const;

  bool SetTitle(WindowHandle window, const std::string& utf8);
  std::string GetTitle(WindowHandle window) const;
  // Moves and sizes the window (outer rectangle).
  bool SetPlacement(WindowHandle window, const Rect& outer);
  Rect GetWindowRect(WindowHandle window);
  // The client area: left and top 0, right and bottom its size (a host
  // window's as its program has it).
  Rect GetClientRect(WindowHandle window);
  // Adds the client area's screen position to a point of it (false for a
  // handle that names no own window).
  bool ClientToScreen(WindowHandle window, int& x, int& y);
  bool Show(WindowHandle window, ShowCommand command);
  bool IsVisible(WindowHandle window);
  bool IsMinimized(WindowHandle window);
  // The backend's native window (an SDL_Window* under SDL), or null.
  void* NativeWindow(WindowHandle window);
  // Full screen on the desktop's mode: the window covers its monitor without
  // a frame; false makes it a framed window at its earlier placement again.
  // False for a handle that names no own top-level window.
  bool SetFullScreen(WindowHandle window, bool fullScreen);
  bool IsFullScreen(WindowHandle window);

  // ---- Screen

  // The desktop's size and colour depth.
  ScreenMode GetDesktopMode() { return mBackend->GetDesktopMode(); }
  // The monitor the rectangle (screen coordinates) lies on, or the nearest.
  Monitor GetMonitorNearest(const Rect& rect) { return mBackend->GetMonitorNearest(rect); }

  // ---- Messages

  // Appends a message to the queue of the window's thread (none: the
  // calling thread's). False when the window does not exist. Any thread.
  bool PostMessage(WindowHandle window, MessageId id, std::uintptr_t wParam,
                   std::intptr_t lParam);
  // Input from a backend (or a test standing in for one), posted like
  // PostMessage after the system took note of it: kActivateApp makes the
  // window the foreground (or none), kMouseMove tells where the pointer
  // rests, kMouseLeave is delivered only when the window tracks leaving,
  // kPaint invalidates the window instead of being queued. Any thread.
  void PostInput(const Message& message);
  // Calls the window's procedure (or the default handling) on the calling
  // thread and answers its result. A host window receives the message
  // through the backend (answer 0); a window of another thread gets it
  // posted (answer 0).
  std::intptr_t SendMessage(WindowHandle window, MessageId id, std::uintptr_t wParam,
                            std::intptr_t lParam);
  // Asks the calling thread's loop to end: PeekMessage hands out kQuit with
  // the exit code in wParam once the posted messages are gone.
  void PostQuitMessage(int exitCode);

  // The next message of the calling thread that the filter admits, in this
  // order: posted messages and input; quit; paint of an invalid window;
  // a due timer; a due hover. With kRemove it is taken (paint stays until
  // the window is validated). Backend events are pumped first.
  bool PeekMessage(Message& out, PeekMode mode, const MessageFilter& filter = {});
  // Waits until PeekMessage would find something or the time runs out;
  // answers whether there is a message.
  bool WaitMessage(std::uint32_t timeoutMs);
  // Hands the message to its window's procedure; 0 for thread messages.
  std::intptr_t DispatchMessage(const Message& message);
  // Takes every message that `which` picks out of the calling thread's
  // queue unseen, the backend's waiting input pumped in first, and answers
  // how many: for input that a message of its kind taken now makes moot.
  std::size_t DropMessages(const std::function<bool(const Message&)>& which);

  // ---- Paint

  // Marks the window for repainting (kPaint when the queue is empty).
  void InvalidateWindow(WindowHandle window);
  // The window is painted: no kPaint until it is invalid again.
  void ValidateWindow(WindowHandle window);

  // ---- Timers

  // kTimer with wParam = id every interval (a timer of the same id is
  // replaced). False when the window does not exist.
  bool SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs);
  bool KillTimer(WindowHandle window, std::uintptr_t id);

  // ---- Mouse

  // The window receives the pointer's input even outside it; the window
  // that loses the capture gets kCaptureChanged (lParam: the new one).
  // Answers the previous capture window.
  WindowHandle SetCapture(WindowHandle window);
  bool ReleaseCapture();
  WindowHandle GetCapture() const;
  // Asks for one kMouseHover and/or kMouseLeave (MouseTracking bits; 0
  // cancels). Asking for leave while the pointer is not over the window
  // posts kMouseLeave at once. False when the window does not exist.
  bool TrackMouse(WindowHandle window, std::uint32_t tracking);
  // The pointer's position in screen coordinates (a client area counts in
  // the pixels of its mouse messages); false when it is not known. Any
  // thread: other threads than the UI thread get the position the UI thread
  // read last (it reads it again at every wait for messages), since the
  // platform's pointer may be asked on its own thread only.
  bool GetCursorPosition(int& x, int& y);

  // ---- Focus and activation

  // Gives the window the keyboard: kKillFocus to the old one, kSetFocus to
  // the new one. Answers the previous focus window.
  WindowHandle SetFocus(WindowHandle window);
  WindowHandle GetFocus() const;
  // Makes the window the active one (kActivate to the old and the new).
  WindowHandle SetActiveWindow(WindowHandle window);
  WindowHandle GetActiveWindow() const;
  // Raises the window above the others and activates it.
  bool SetForegroundWindow(WindowHandle window);
  // The window of this program that has the user's input, or none.
  WindowHandle GetForegroundWindow() const;

  // ---- Keyboard

  // The key's state as of the last key message taken from the queue: the
  // high bit (a negative value) while down, bit 0 toggled by each press
  // (Caps Lock, Num Lock).
  std::int16_t GetKeyState(VirtualKey key) const;
  bool IsKeyDown(VirtualKey key) const { return GetKeyState(key) < 0; }

  // ---- Cursors

  CursorHandle CreateCursor(const CursorImage& image);
  void DestroyCursor(CursorHandle cursor);
  CursorHandle ArrowCursor();
  // The cursor the window shows when the pointer enters it (default
  // handling of kSetCursor); none shows no image.
  void SetWindowCursor(WindowHandle window, CursorHandle cursor);
  // Shows the cursor now.
  void SetCursor(CursorHandle cursor);
  void ShowCursor(bool visible);

  // ---- Clipboard (UTF-8 both ways)

  bool SetClipboardText(const std::string& utf8);
  bool HasClipboardText();
  // Empty when the clipboard holds no text.
  std::string GetClipboardText();

  // ---- Message boxes

  MessageBoxResult ShowMessageBox(WindowHandle owner, const std::string& text,
                                  const std::string& caption, const MessageBoxStyle& style);

  // The clock of messages, timers and hover (the backend's).
  std::uint32_t NowMs() { return mBackend->NowMs(); }

 private:
  struct Timer {
    std::uint32_t intervalMs = 0;
    std::uint32_t due = 0;
  };
  struct WindowRecord {
    WindowHandle parent = WindowHandle::kNone;
    std::thread::id owner;
    WindowProcedure procedure;
    std::string title;
    bool isHost = false;
    std::uint64_t hostNativeId = 0;
    bool paintPending = false;
    CursorHandle cursor = CursorHandle::kNone;
    std::map<std::uintptr_t, Timer> timers;
  };
  // Where the pointer is and what is tracked (the UI thread's).
  struct Pointer {
    WindowHandle over = WindowHandle::kNone;
    std::intptr_t position = 0;
    std::uintptr_t keys = 0;
    std::uint32_t restingSince = 0;
    WindowHandle tracked = WindowHandle::kNone;
    std::uint32_t tracking = 0;
  };

  MessageQueue& QueueOf(std::thread::id thread);
  bool OnUiThread() const { return std::this_thread::get_id() == mUiThread; }
  bool FindGenerated(Message& out, PeekMode mode, const MessageFilter& filter);
  void NoteTaken(const Message& message);
  void UpdateKeyState(const Message& message);
  std::uint32_t NextGeneratedDueIn();

  std::unique_ptr<WindowBackend> mBackend;
  std::thread::id mUiThread;
  mutable std::recursive_mutex mMutex;
  std::map<WindowHandle, WindowRecord> mWindows;
  std::map<std::thread::id, std::unique_ptr<MessageQueue>> mQueues;
  std::uint32_t mNextHandle = 1;
  WindowHandle mCapture = WindowHandle::kNone;
  WindowHandle mFocus = WindowHandle::kNone;
  WindowHandle mActive = WindowHandle::kNone;
  WindowHandle mForeground = WindowHandle::kNone;
  Pointer mPointer;
  // The pointer's screen position as the UI thread read it last.
  struct CursorReading {
    bool known = false;
    int x = 0;
    int y = 0;
  };
  void ReadCursorPosition();
  std::mutex mCursorMutex;
  CursorReading mCursor;
  std::array<std::uint8_t, kVirtualKeyCount> mKeys{};
};

}  // namespace host::window
