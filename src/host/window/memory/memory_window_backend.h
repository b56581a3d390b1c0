#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/window/memory/memory_host_window.h"
#include "host/window/window_backend.h"

namespace host::window {

// A window backend without a screen, for tests and headless runs. Windows
// are records of what the engine did to them (title, placement, visibility);
// input comes from whoever posts it (Inject); the clock is a test clock that
// moves only when told; the clipboard, the cursor and message boxes are
// recorded; host windows live in the process (MemoryHostWindow).
class MemoryWindowBackend : public WindowBackend {
 public:
  // What a window looks like now.
  struct WindowState {
    std::string title;
    Rect placement;
    bool visible = false;
    bool minimized = false;
    std::uint64_t hostParent = 0;  // native id of the host window, 0 for none
    int raised = 0;                // how often it was brought to the front
    bool fullScreen = false;
    Rect windowedPlacement;  // where it goes back to when full screen ends
  };
  // A message box the engine showed.
  struct MessageBoxShown {
    WindowHandle owner = WindowHandle::kNone;
    std::string text;
    std::string caption;
    MessageBoxStyle style;
  };

  MemoryWindowBackend();
  ~MemoryWindowBackend() override;

  // ---- For tests

  // Posts input messages as a user's actions would (WindowSystem::PostInput).
  void Inject(const Message& message);
  void Inject(const std::vector<Message>& messages);

  // Moves the test clock forward.
  void AdvanceTime(std::uint32_t milliseconds) { mNow += milliseconds; }

  // The state of a window (null for none).
  const WindowState* State(WindowHandle window) const;

  // The screen: the desktop's mode and the monitors (the first is the
  // primary one). One 1920 x 1080 monitor of 32 bits until a test says
  // otherwise; its work area leaves a 40-pixel panel at the bottom.
  void SetDesktopMode(const ScreenMode& mode) { mDesktop = mode; }
  void SetMonitors(std::vector<Monitor> monitors) { mMonitors = std::move(monitors); }
  // Where the pointer is in screen coordinates (the injected mouse moves
  // put it over their window's client area too); nullopt: not known.
  void SetPointer(std::optional<std::pair<int, int>> position) { mPointer = position; }

  // Cursors: the one shown now, whether it is visible, the image of a cursor.
  CursorHandle CurrentCursor() const { return mCurrentCursor; }
  bool CursorVisible() const { return mCursorVisible; }
  const CursorImage* CursorImageOf(CursorHandle cursor) const;
  WindowHandle CaptureWindow() const { return mCapture; }

  // The clipboard as another program would see it; SetExternalClipboard
  // plays another program placing text (nullopt: empty clipboard).
  const std::optional<std::string>& Clipboard() const { return mClipboard; }
  void SetExternalClipboard(std::optional<std::string> text) { mClipboard = std::move(text); }
  // Makes placing text on the clipboard fail (another program holds it).
  void SetClipboardLocked(bool locked) { mClipboardLocked = locked; }

  // Message boxes shown so far, and the answers the next ones give (the
  // first button of the box when none is queued).
  const std::vector<MessageBoxShown>& MessageBoxes() const { return mMessageBoxes; }
  void QueueMessageBoxAnswer(MessageBoxResult answer) { mAnswers.push_back(answer); }

  // Makes a host window and answers it; its native id is what "-wnd="
  // names.
  MemoryHostWindow& CreateHostWindow();
  // The host window of a native id, or null.
  MemoryHostWindow* HostWindow(std::uint64_t nativeId);
  // The host posts a message to its child window (the game's).
  bool PostFromHost(std::uint64_t nativeId, MessageId id, std::uintptr_t wParam,
                    std::intptr_t lParam);

  // ---- WindowBackend

  const char* Name() const override { return "memory"; }
  void Attach(WindowSystem& system) override { mSystem = &system; }
  bool CreateNativeWindow(WindowHandle window, const WindowDesc& desc,
                          std::uint64_t hostParent) override;
  void DestroyNativeWindow(WindowHandle window) override;
  void* NativeWindow(WindowHandle window) override { return nullptr; }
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
  ScreenMode GetDesktopMode() override { return mDesktop; }
  Monitor GetMonitorNearest(const Rect& rect) override;
  bool GetCursorPosition(int& x, int& y) override;
  bool AttachHostWindow(std::uint64_t nativeId) override;
  bool IsHostWindowAlive(std::uint64_t nativeId) override;
  void DeliverToHostWindow(std::uint64_t nativeId, MessageId id, std::uintptr_t wParam,
                           std::intptr_t lParam) override;
  Rect GetHostClientRect(std::uint64_t nativeId) override;
  bool PumpEvents(std::uint32_t waitMs) override { return false; }
  void Wake() override {}
  std::uint32_t NowMs() override { return mNow; }
  void SetCapture(WindowHandle window) override { mCapture = window; }
  CursorHandle CreateCursor(const CursorImage& image) override;
  void DestroyCursor(CursorHandle cursor) override;
  CursorHandle ArrowCursor() override { return mArrow; }
  void SetCursor(CursorHandle cursor) override { mCurrentCursor = cursor; }
  void ShowCursor(bool visible) override { mCursorVisible = visible; }
  bool SetClipboardText(const std::string& utf8) override;
  bool HasClipboardText() override { return mClipboard.has_value(); }
  std::string GetClipboardText() override { return mClipboard.value_or(std::string()); }
  MessageBoxResult ShowMessageBox(WindowHandle owner, const std::string& text,
                                  const std::string& caption,
                                  const MessageBoxStyle& style) override;

 private:
  WindowSystem* mSystem = nullptr;
  std::atomic<std::uint32_t> mNow{1000};
  ScreenMode mDesktop{1920, 1080, 32};
  std::vector<Monitor> mMonitors{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}};
  std::optional<std::pair<int, int>> mPointer;
  std::map<WindowHandle, WindowState> mWindows;
  std::map<std::uint64_t, std::unique_ptr<MemoryHostWindow>> mHosts;
  std::uint64_t mNextHostId = 0x00A00001;
  std::map<CursorHandle, CursorImage> mCursors;
  std::uint32_t mNextCursor = 1;
  CursorHandle mArrow = CursorHandle::kNone;
  CursorHandle mCurrentCursor = CursorHandle::kNone;
  bool mCursorVisible = true;
  WindowHandle mCapture = WindowHandle::kNone;
  std::optional<std::string> mClipboard;
  bool mClipboardLocked = false;
  std::vector<MessageBoxShown> mMessageBoxes;
  std::deque<MessageBoxResult> mAnswers;
};

}  // namespace host::window
