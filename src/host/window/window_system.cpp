/*
 * Keeps the records of the windows and gives each thread its own message queue, with a backend
 * doing the native work. Platform events enter through PostInput, which updates pointer,
 * activation and paint state before queueing; PeekMessage takes them out again and DispatchMessage
 * hands them to the window's procedure. Paints, timers and hovers are not queued but worked out
 * from the records when a thread looks for a message. One mutex guards the shared state and is
 * locked again by nested calls, so it has to be recursive; window procedures run with it released.
 */
#include "host/window/window_system.h"

#include <algorithm>
#include <vector>

#include "host/window/key_param.h"

namespace host::window {
namespace {

// The two bits of an mKeys entry: held now, and a toggle that flips at each new press.
constexpr std::uint8_t kKeyDownBit = 0x80;
constexpr std::uint8_t kKeyToggledBit = 0x01;

// Whether time `now` has reached `due` on a wrapping millisecond clock.
bool Reached(std::uint32_t now, std::uint32_t due) {
  // The signed difference survives the wrap: with due 0xFFFFFFFB and now 5 the difference is 10,
  // so the time has come; with due 100 ahead it is -100. This holds for distances below 2^31 ms.
  return static_cast<std::int32_t>(now - due) >= 0;
}

// The generic key that also follows a left or right one.
VirtualKey GenericKey(VirtualKey key) {
  switch (key) {
    case VirtualKey::kLeftShift:
    case VirtualKey::kRightShift: return VirtualKey::kShift;
    case VirtualKey::kLeftControl:
    case VirtualKey::kRightControl: return VirtualKey::kControl;
    case VirtualKey::kLeftMenu:
    case VirtualKey::kRightMenu: return VirtualKey::kMenu;
    // kNone tells UpdateKeyState that there is no second entry to set.
    default: return VirtualKey::kNone;
  }
}

// The mouse button a button message presses or releases, and whether down.
struct ButtonChange {
  // Stays kNone for a message that is not about a button, which is how UpdateKeyState tells the
  // two apart.
  VirtualKey key = VirtualKey::kNone;
  bool down = false;
};
ButtonChange ButtonOf(const Message& m) {
  switch (m.id) {
    case MessageId::kLeftButtonDown: return {VirtualKey::kLeftButton, true};
    case MessageId::kLeftButtonUp: return {VirtualKey::kLeftButton, false};
    case MessageId::kRightButtonDown: return {VirtualKey::kRightButton, true};
    case MessageId::kRightButtonUp: return {VirtualKey::kRightButton, false};
    case MessageId::kMiddleButtonDown: return {VirtualKey::kMiddleButton, true};
    case MessageId::kMiddleButtonUp: return {VirtualKey::kMiddleButton, false};
    case MessageId::kExtraButtonDown:
    case MessageId::kExtraButtonUp:
      // Both extra buttons share one pair of messages, and the high half of wParam tells which:
      // 0x00020000 gives 2, the second button. Any other value counts as the first.
      return {HighHalf(static_cast<std::intptr_t>(m.wParam)) == 2 ? VirtualKey::kExtraButton2
                                                                  : VirtualKey::kExtraButton1,
              m.id == MessageId::kExtraButtonDown};
    default: return {};
  }
}

}  // namespace

// The constructing thread becomes the UI thread, the one that later pumps the backend. Attach
// comes in the body, when the members it may reach through the reference are already built.
WindowSystem::WindowSystem(std::unique_ptr<WindowBackend> backend)
    : mBackend(std::move(backend)), mUiThread(std::this_thread::get_id()) {
  mBackend->Attach(*this);
}

// Removes the native windows without sending kDestroy, so no procedure runs during teardown. Host
// windows belong to another program and are only forgotten.
WindowSystem::~WindowSystem() {
  std::lock_guard lock(mMutex);
  for (auto& [handle, record] : mWindows) {
    if (!record.isHost) mBackend->DestroyNativeWindow(handle);
  }
  mWindows.clear();
}

// Makes a thread's queue the first time it is asked for. The unique_ptr keeps the queue at one
// address while the map grows, so the reference stays usable after the lock is released. Callers
// may already hold mMutex.
MessageQueue& WindowSystem::QueueOf(std::thread::id thread) {
  std::lock_guard lock(mMutex);
  auto& queue = mQueues[thread];
  if (!queue) queue = std::make_unique<MessageQueue>();
  return *queue;
}

// ---- Windows

WindowHandle WindowSystem::CreateWindow(const WindowDesc& desc) {
  // Registers the record first, then makes the native window, and takes the record back if that
  // fails. The calling thread becomes the owner: its queue gets the window's messages and its
  // calls run the procedure.
  WindowHandle handle;
  std::uint64_t hostParent = 0;
  {
    std::lock_guard lock(mMutex);
    if (desc.parent != WindowHandle::kNone) {
      auto parent = mWindows.find(desc.parent);
      // A parent that is named but unknown fails the call instead of making a top-level window.
      if (parent == mWindows.end()) return WindowHandle::kNone;
      // Only a host parent needs its native id passed on; it stays 0 for a parent that is one of
      // our own windows, which the backend finds through desc.
      if (parent->second.isHost) hostParent = parent->second.hostNativeId;
    }
    handle = static_cast<WindowHandle>(mNextHandle++);
    WindowRecord record;
    record.parent = desc.parent;
    record.owner = std::this_thread::get_id();
    record.procedure = desc.procedure;
    record.title = desc.title;
    record.cursor = mBackend->ArrowCursor();
    // The record must exist before the native window does, so that messages the backend raises
    // while creating it find a known handle.
    mWindows.emplace(handle, std::move(record));
  }
  if (!mBackend->CreateNativeWindow(handle, desc, hostParent)) {
    std::lock_guard lock(mMutex);
    mWindows.erase(handle);
    return WindowHandle::kNone;
  }
  // Runs the procedure directly, as this thread is the owner. Its answer is ignored, so it cannot
  // veto the creation.
  SendMessage(handle, MessageId::kCreate, 0, 0);
  return handle;
}

// Tells the window first, then destroys its children, and only then removes its own record, so the
// procedure can still use the handle during kDestroy. For a host window just the handle and its
// children go; the foreign window stays open.
bool WindowSystem::DestroyWindow(WindowHandle window) {
  std::vector<WindowHandle> children;
  bool isHost = false;
  {
    std::lock_guard lock(mMutex);
    auto it = mWindows.find(window);
    if (it == mWindows.end()) return false;
    isHost = it->second.isHost;
    // The children are collected before any is destroyed, because the recursion erases from
    // mWindows and would upset this loop.
    for (const auto& [handle, record] : mWindows) {
      if (record.parent == window) children.push_back(handle);
    }
  }
  if (!isHost) SendMessage(window, MessageId::kDestroy, 0, 0);
  for (WindowHandle child : children) DestroyWindow(child);

  // Locked afresh after the procedures ran, so the record has to be looked up again.
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return true;  // destroyed while handling kDestroy
  // Copied out because the erase below ends the record's life, and the queue is still to be found
  // by its owner.
  const std::thread::id owner = it->second.owner;
  mWindows.erase(it);
  if (!isHost) mBackend->DestroyNativeWindow(window);
  // Messages still waiting for the window go with it, so a later peek does not return a dead
  // handle.
  QueueOf(owner).DropWindow(window);
  // From here on, each shared field that still names the window is cleared, so that capture,
  // focus, activation and pointer tracking do not refer to a handle that is gone.
  if (mCapture == window) {
    mCapture = WindowHandle::kNone;
    mBackend->SetCapture(WindowHandle::kNone);
  }
  if (mFocus == window) mFocus = WindowHandle::kNone;
  if (mActive == window) mActive = WindowHandle::kNone;
  if (mForeground == window) mForeground = WindowHandle::kNone;
  if (mPointer.over == window) mPointer.over = WindowHandle::kNone;
  if (mPointer.tracked == window) mPointer.tracked = WindowHandle::kNone;
  return true;
}

bool WindowSystem::IsWindow(WindowHandle window) const {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return false;
  // The other program can close its window at any time, so the record alone proves nothing and the
  // backend is asked on each call.
  if (it->second.isHost) return mBackend->IsHostWindowAlive(it->second.hostNativeId);
  return true;
}

WindowHandle WindowSystem::GetParent(WindowHandle window) const {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  return it == mWindows.end() ? WindowHandle::kNone : it->second.parent;
}

// An empty procedure is allowed: SendMessage then falls back to DefaultProcedure.
void WindowSystem::SetProcedure(WindowHandle window, WindowProcedure procedure) {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) it->second.procedure = std::move(procedure);
}

// What happens to messages a window does not handle itself: SendMessage comes here when there is
// no procedure, and a procedure may pass messages on.
std::intptr_t WindowSystem::DefaultProcedure(WindowHandle window, MessageId id,
                                             std::uintptr_t wParam, std::intptr_t lParam) {
  switch (id) {
    case MessageId::kClose:
      DestroyWindow(window);
      return 0;
    case MessageId::kSysKeyDown:
      if (wParam == static_cast<std::uintptr_t>(VirtualKey::kF4) &&
          KeyParam::Unpack(lParam).altDown) {
        // Alt+F4 becomes a kClose sent through the window's own procedure, which can therefore
        // refuse or ask first; only an unhandled kClose destroys the window.
        SendMessage(window, MessageId::kClose, 0, 0);
      }
      return 0;
    case MessageId::kPaint:
      // Clears the pending flag. Without this, FindGenerated would report the same paint at every
      // peek and the timers behind it would never get their turn.
      ValidateWindow(window);
      return 0;
    case MessageId::kSetCursor: {
      // The low half of lParam is the part of the window hit. Outside the client area the answer 0
      // says the cursor was not set.
      if (LowHalf(lParam) != static_cast<int>(HitTest::kClient)) return 0;
      CursorHandle cursor;
      {
        std::lock_guard lock(mMutex);
        auto it = mWindows.find(window);
        if (it == mWindows.end()) return 0;
        cursor = it->second.cursor;
      }
      mBackend->SetCursor(cursor);
      return 1;
    }
    case MessageId::kHitTest: return static_cast<std::intptr_t>(HitTest::kClient);
    // Claims the background as erased without drawing anything.
    case MessageId::kEraseBackground: return 1;
    default: return 0;
  }
}

// Gives a foreign window a handle, so it can be used as a parent or as a target of messages. The
// record has no procedure, since messages to it are delivered through the backend.
WindowHandle WindowSystem::AttachHostWindow(std::uint64_t nativeId) {
  if (nativeId == 0 || !mBackend->AttachHostWindow(nativeId)) return WindowHandle::kNone;
  std::lock_guard lock(mMutex);
  for (const auto& [handle, record] : mWindows) {
    // Attaching the same native id again returns the first handle, so one host window has one
    // record.
    if (record.isHost && record.hostNativeId == nativeId) return handle;
  }
  const auto handle = static_cast<WindowHandle>(mNextHandle++);
  WindowRecord record;
  record.owner = std::this_thread::get_id();
  record.isHost = true;
  record.hostNativeId = nativeId;
  mWindows.emplace(handle, std::move(record));
  return handle;
}

bool WindowSystem::IsHostWindow(WindowHandle window) const {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  return it != mWindows.end() && it->second.isHost;
}

bool WindowSystem::SetTitle(WindowHandle window, const std::string& utf8) {
  {
    std::lock_guard lock(mMutex);
    auto it = mWindows.find(window);
    if (it == mWindows.end() || it->second.isHost) return false;
    // The record keeps a copy, from which GetTitle answers without asking the backend.
    it->second.title = utf8;
  }
  mBackend->SetTitle(window, utf8);
  return true;
}

std::string WindowSystem::GetTitle(WindowHandle window) const {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  return it == mWindows.end() ? std::string() : it->second.title;
}

bool WindowSystem::SetPlacement(WindowHandle window, const Rect& outer) {
  // This pair of checks recurs below: the backend makes native windows only for our own handles,
  // so unknown and host handles are turned away before it is called.
  if (!IsWindow(window) || IsHostWindow(window)) return false;
  mBackend->SetPlacement(window, outer);
  return true;
}

Rect WindowSystem::GetWindowRect(WindowHandle window) {
  if (!IsWindow(window) || IsHostWindow(window)) return {};
  return mBackend->GetWindowRect(window);
}

Rect WindowSystem::GetClientRect(WindowHandle window) {
  if (!IsWindow(window)) return {};
  if (IsHostWindow(window)) {
    // Looked up again because the lock was free since the checks above and the record may be gone;
    // the 0 then leads to an empty rectangle.
    std::uint64_t nativeId = 0;
    {
      std::lock_guard lock(mMutex);
      auto it = mWindows.find(window);
      if (it != mWindows.end()) nativeId = it->second.hostNativeId;
    }
    return nativeId != 0 ? mBackend->GetHostClientRect(nativeId) : Rect{};
  }
  return mBackend->GetClientRect(window);
}

// Shifts the point in place by the client origin: with the origin at (100, 130), the point (5, 10)
// becomes (105, 140). On false the point is left unchanged.
bool WindowSystem::ClientToScreen(WindowHandle window, int& x, int& y) {
  if (!IsWindow(window) || IsHostWindow(window)) return false;
  int left = 0, top = 0;
  mBackend->GetClientOrigin(window, left, top);
  x += left;
  y += top;
  return true;
}

bool WindowSystem::Show(WindowHandle window, ShowCommand command) {
  if (!IsWindow(window) || IsHostWindow(window)) return false;
  // Read before the call, so that showing a window already on the screen does not ask for another
  // paint.
  const bool wasOnScreen = mBackend->IsVisible(window) && !mBackend->IsMinimized(window);
  mBackend->Show(window, command);
  // A window that comes on the screen has nothing drawn in it yet: it is
  // due a paint, which its thread takes before it finds its queue empty
  // (whether or not the backend also reports an exposure).
  if (!wasOnScreen && mBackend->IsVisible(window) && !mBackend->IsMinimized(window)) InvalidateWindow(window);
  return true;
}

bool WindowSystem::IsVisible(WindowHandle window) {
  return IsWindow(window) && !IsHostWindow(window) && mBackend->IsVisible(window);
}

bool WindowSystem::IsMinimized(WindowHandle window) {
  return IsWindow(window) && !IsHostWindow(window) && mBackend->IsMinimized(window);
}

bool WindowSystem::SetFullScreen(WindowHandle window, bool fullScreen) {
  // Only top-level windows can cover the monitor; a child, including one inside a host window, is
  // refused.
  if (!IsWindow(window) || IsHostWindow(window) || GetParent(window) != WindowHandle::kNone) {
    return false;
  }
  mBackend->SetFullScreen(window, fullScreen);
  return true;
}

bool WindowSystem::IsFullScreen(WindowHandle window) {
  return IsWindow(window) && !IsHostWindow(window) && mBackend->IsFullScreen(window);
}

void* WindowSystem::NativeWindow(WindowHandle window) {
  if (!IsWindow(window) || IsHostWindow(window)) return nullptr;
  return mBackend->NativeWindow(window);
}

// ---- Messages

bool WindowSystem::PostMessage(WindowHandle window, MessageId id, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  // The time stamp is taken here, at posting. A message without a window goes to the calling
  // thread's own queue; one for a host window skips the queues and is delivered at once.
  Message message{window, id, wParam, lParam, mBackend->NowMs()};
  std::thread::id owner = std::this_thread::get_id();
  {
    std::lock_guard lock(mMutex);
    if (window != WindowHandle::kNone) {
      auto it = mWindows.find(window);
      if (it == mWindows.end()) return false;
      if (it->second.isHost) {
        mBackend->DeliverToHostWindow(it->second.hostNativeId, id, wParam, lParam);
        return true;
      }
      owner = it->second.owner;
    }
  }
  QueueOf(owner).Post(message);
  // The UI thread may be asleep inside the backend's PumpEvents rather than on its queue, so a
  // post from another thread has to end that wait too.
  if (owner == mUiThread && !OnUiThread()) mBackend->Wake();
  return true;
}

// The way in for platform events. It brings the shared state up to date at arrival, then queues
// the message, except for paints, which become a flag, and leaves nobody asked for. The time in
// the input is not used, as PostMessage stamps its own.
void WindowSystem::PostInput(const Message& input) {
  {
    std::lock_guard lock(mMutex);
    switch (input.id) {
      case MessageId::kActivateApp:
        if (input.wParam != 0) {
          mForeground = mActive = input.window;
        } else if (mForeground == input.window) {
          mForeground = WindowHandle::kNone;
        }
        break;
      case MessageId::kMouseMove:
        // Only a real change restarts the rest period. A repeated move at the same spot would
        // otherwise keep putting off the hover.
        if (mPointer.over != input.window || mPointer.position != input.lParam) {
          mPointer.restingSince = mBackend->NowMs();
        }
        mPointer.over = input.window;
        mPointer.position = input.lParam;
        mPointer.keys = input.wParam;
        break;
      case MessageId::kMouseLeave: {
        if (mPointer.over == input.window) mPointer.over = WindowHandle::kNone;
        const bool tracked = mPointer.tracked == input.window &&
                             (mPointer.tracking & static_cast<std::uint32_t>(MouseTracking::kLeave));
        // A leave reaches the queue only if TrackMouse asked for it on this window.
        if (!tracked) return;
        // The request is used up by one leave. A hover still being waited for ends with it, as the
        // pointer is no longer there.
        mPointer.tracked = WindowHandle::kNone;
        mPointer.tracking = 0;
        break;
      }
      case MessageId::kPaint: {
        auto it = mWindows.find(input.window);
        if (it == mWindows.end()) return;
        // A flag instead of a queued message: any number of invalidations before the next paint
        // merge into one.
        it->second.paintPending = true;
        // Another thread may be sleeping on its queue and would not see the flag, so it is woken.
        // The owner itself finds it at its next peek.
        if (it->second.owner != std::this_thread::get_id()) {
          QueueOf(it->second.owner).Wake();
          if (it->second.owner == mUiThread) mBackend->Wake();
        }
        return;
      }
      default: break;
    }
  }
  PostMessage(input.window, input.id, input.wParam, input.lParam);
}

// On the owner's thread this calls the procedure and returns its answer. From another thread the
// message is posted instead and the result is 0 at once, so a caller cannot rely on the message
// having been handled.
std::intptr_t WindowSystem::SendMessage(WindowHandle window, MessageId id, std::uintptr_t wParam,
                                        std::intptr_t lParam) {
  WindowProcedure procedure;
  {
    std::lock_guard lock(mMutex);
    auto it = mWindows.find(window);
    if (it == mWindows.end()) return 0;
    if (it->second.isHost) {
      mBackend->DeliverToHostWindow(it->second.hostNativeId, id, wParam, lParam);
      return 0;
    }
    if (it->second.owner != std::this_thread::get_id()) {
      QueueOf(it->second.owner).Post({window, id, wParam, lParam, mBackend->NowMs()});
      if (it->second.owner == mUiThread) mBackend->Wake();
      return 0;
    }
    // Copied so that the call below runs without the lock, and so that a procedure may replace
    // itself or destroy its window while it is running.
    procedure = it->second.procedure;
  }
  if (procedure) return procedure(window, id, wParam, lParam);
  return DefaultProcedure(window, id, wParam, lParam);
}

void WindowSystem::PostQuitMessage(int exitCode) {
  QueueOf(std::this_thread::get_id()).PostQuit(exitCode);
}

// Looks in a fixed order: posted messages, then quit, then paints, timers and hovers. Quit
// therefore comes after the posted messages the filter admits. The UI thread first pumps the
// backend without waiting, so that fresh events take part.
bool WindowSystem::PeekMessage(Message& out, PeekMode mode, const MessageFilter& filter) {
  if (OnUiThread()) mBackend->PumpEvents(0);
  MessageQueue& queue = QueueOf(std::this_thread::get_id());
  if (auto posted = queue.Take(filter, mode)) {
    out = *posted;
    // Key state follows messages that are really taken; a look with kKeep must not change it.
    if (mode == PeekMode::kRemove) NoteTaken(out);
    return true;
  }
  if (filter.Admits(MessageId::kQuit)) {
    if (auto code = queue.TakeQuit(mode)) {
      out = {WindowHandle::kNone, MessageId::kQuit, static_cast<std::uintptr_t>(*code), 0,
             mBackend->NowMs()};
      return true;
    }
  }
  return FindGenerated(out, mode, filter);
}

// Makes a message from the state of the calling thread's windows. Paint goes before timers and
// timers before hover, so a window that never validates holds up the other two.
bool WindowSystem::FindGenerated(Message& out, PeekMode mode, const MessageFilter& filter) {
  std::lock_guard lock(mMutex);
  const auto self = std::this_thread::get_id();
  const std::uint32_t now = mBackend->NowMs();
  if (filter.Admits(MessageId::kPaint)) {
    for (const auto& [handle, record] : mWindows) {
      if (record.owner == self && record.paintPending) {
        // The flag stays set even with kRemove; ValidateWindow is what ends the paint.
        out = {handle, MessageId::kPaint, 0, 0, now};
        return true;
      }
    }
  }
  if (filter.Admits(MessageId::kTimer)) {
    for (auto& [handle, record] : mWindows) {
      if (record.owner != self) continue;
      for (auto& [id, timer] : record.timers) {
        if (!Reached(now, timer.due)) continue;
        out = {handle, MessageId::kTimer, id, 0, now};
        // Counts from now rather than from the old due time, so missed ticks are not made up. With
        // an interval of 100 and a due time of 1000, a take at 1350 gives one message and the next
        // at 1450. With kKeep the timer stays due.
        if (mode == PeekMode::kRemove) timer.due = now + timer.intervalMs;
        return true;
      }
    }
  }
  // A hover needs the pointer over the window that asked, resting for kHoverTimeMs. The unsigned
  // difference stays right when the clock wraps.
  if (filter.Admits(MessageId::kMouseHover) && OnUiThread() &&
      (mPointer.tracking & static_cast<std::uint32_t>(MouseTracking::kHover)) &&
      mPointer.tracked == mPointer.over && mPointer.over != WindowHandle::kNone &&
      now - mPointer.restingSince >= kHoverTimeMs) {
    out = {mPointer.over, MessageId::kMouseHover, mPointer.keys, mPointer.position, now};
    if (mode == PeekMode::kRemove) {
      // One hover per request; a leave request on the same window stays in force.
      mPointer.tracking &= ~static_cast<std::uint32_t>(MouseTracking::kHover);
    }
    return true;
  }
  return false;
}

// Milliseconds until the next timer or hover of the calling thread is due
// (UINT32_MAX when none is).
std::uint32_t WindowSystem::NextGeneratedDueIn() {
  std::lock_guard lock(mMutex);
  const auto self = std::this_thread::get_id();
  const std::uint32_t now = mBackend->NowMs();
  std::uint32_t soonest = UINT32_MAX;
  for (const auto& [handle, record] : mWindows) {
    if (record.owner != self) continue;
    if (record.paintPending) return 0;
    for (const auto& [id, timer] : record.timers) {
      // An overdue timer counts as 0, since the plain subtraction would wrap to a huge wait. With
      // now 1000 and due 1250 the wait is 250.
      soonest = std::min(soonest, Reached(now, timer.due) ? 0u : timer.due - now);
    }
  }
  if (OnUiThread() && (mPointer.tracking & static_cast<std::uint32_t>(MouseTracking::kHover)) &&
      mPointer.tracked == mPointer.over && mPointer.over != WindowHandle::kNone) {
    // The same conditions as in FindGenerated, so WaitMessage wakes when the hover can really be
    // reported.
    const std::uint32_t rested = now - mPointer.restingSince;
    soonest = std::min(soonest, rested >= kHoverTimeMs ? 0u : kHoverTimeMs - rested);
  }
  return soonest;
}

// Asks the backend before taking mCursorMutex, so other threads wait only for the short copy.
void WindowSystem::ReadCursorPosition() {
  CursorReading reading;
  reading.known = mBackend->GetCursorPosition(reading.x, reading.y);
  std::lock_guard lock(mCursorMutex);
  mCursor = reading;
}

bool WindowSystem::GetCursorPosition(int& x, int& y) {
  // Only the UI thread asks the backend; other threads get the last reading it stored, and false
  // while there is none or the position was unknown.
  if (OnUiThread()) ReadCursorPosition();
  std::lock_guard lock(mCursorMutex);
  if (!mCursor.known) return false;
  x = mCursor.x;
  y = mCursor.y;
  return true;
}

// Waits until the calling thread has a message, but leaves it there for PeekMessage to take. False
// means the wait ended with nothing to take.
bool WindowSystem::WaitMessage(std::uint32_t timeoutMs) {
  // Refreshed before a possible sleep, so other threads have a recent position to read meanwhile.
  if (OnUiThread()) ReadCursorPosition();
  Message ignored;
  if (PeekMessage(ignored, PeekMode::kKeep)) return true;
  // The sleep must end when a timer or hover falls due: with a timeout of 500 and a timer due in
  // 120, it lasts at most 120.
  const std::uint32_t wait = std::min(timeoutMs, NextGeneratedDueIn());
  if (wait > 0) {
    MessageQueue& queue = QueueOf(std::this_thread::get_id());
    // The UI thread waits in the backend, where platform events arrive. If the backend cannot
    // wait, or on other threads, the queue does the waiting.
    if (!(OnUiThread() && mBackend->PumpEvents(wait))) queue.WaitFor(wait);
  }
  return PeekMessage(ignored, PeekMode::kKeep);
}

std::intptr_t WindowSystem::DispatchMessage(const Message& message) {
  // Thread messages such as kQuit have no window and so no procedure to run.
  if (message.window == WindowHandle::kNone) return 0;
  return SendMessage(message.window, message.id, message.wParam, message.lParam);
}

std::size_t WindowSystem::DropMessages(const std::function<bool(const Message&)>& which) {
  // Pumped first, so that events the platform still holds are in the queue and can be dropped as
  // well. Pending paints, timers and hovers are not queued and are not affected.
  if (OnUiThread()) mBackend->PumpEvents(0);
  return QueueOf(std::this_thread::get_id()).DropIf(which);
}

// Bookkeeping when a message leaves the queue: key and button state, and
// the cursor of the window the pointer moved over.
void WindowSystem::NoteTaken(const Message& message) {
  UpdateKeyState(message);
  if (message.id == MessageId::kMouseMove && message.window != WindowHandle::kNone &&
      !IsHostWindow(message.window)) {
    // Sends what the kSetCursor handler unpacks: low half kClient (1), high half the mouse message
    // (0x0200), together 0x02000001. By default this puts the window's own cursor back after each
    // move taken.
    SendMessage(message.window, MessageId::kSetCursor, static_cast<std::uintptr_t>(message.window),
                PackPoint(static_cast<int>(HitTest::kClient),
                          static_cast<int>(MessageId::kMouseMove)));
  }
}

// Called as messages are taken, not as they arrive, so GetKeyState matches the input the program
// has processed so far.
void WindowSystem::UpdateKeyState(const Message& message) {
  std::lock_guard lock(mMutex);
  auto set = [&](VirtualKey key, bool down) {
    auto& state = mKeys[static_cast<std::uint8_t>(key)];
    // Flips only when the key goes from up to down, so auto-repeat leaves the toggle alone. Two
    // presses and releases take an entry from 0x00 through 0x81, 0x01 and 0x80 back to 0x00.
    if (down && !(state & kKeyDownBit)) state ^= kKeyToggledBit;
    state = down ? (state | kKeyDownBit) : (state & ~kKeyDownBit);
  };
  switch (message.id) {
    case MessageId::kKeyDown:
    case MessageId::kSysKeyDown:
    case MessageId::kKeyUp:
    case MessageId::kSysKeyUp: {
      const bool down = message.id == MessageId::kKeyDown || message.id == MessageId::kSysKeyDown;
      // The low byte is the key, which keeps it within the range of the table index.
      const auto key = static_cast<VirtualKey>(message.wParam & 0xFF);
      set(key, down);
      // Code that asks for Shift in general also sees the left or right key.
      if (VirtualKey generic = GenericKey(key); generic != VirtualKey::kNone) set(generic, down);
      break;
    }
    default:
      if (ButtonChange change = ButtonOf(message); change.key != VirtualKey::kNone) {
        set(change.key, change.down);
      }
      break;
  }
}

// ---- Paint

void WindowSystem::InvalidateWindow(WindowHandle window) {
  // Takes the kPaint branch of PostInput, which sets the flag and wakes the owner if need be;
  // PostMessage would queue a separate message each time.
  PostInput({window, MessageId::kPaint, 0, 0, 0});
}

// Ends the pending paint. A procedure that handles kPaint itself must get here, or the paint is
// reported again.
void WindowSystem::ValidateWindow(WindowHandle window) {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  if (it != mWindows.end()) it->second.paintPending = false;
}

// ---- Timers

bool WindowSystem::SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t intervalMs) {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  if (it == mWindows.end() || it->second.isHost) return false;
  // Setting an id that is already in use replaces its interval and starts it over. The first tick
  // comes a full interval from now; an interval of 0 is due at every look.
  it->second.timers[id] = {intervalMs, mBackend->NowMs() + intervalMs};
  return true;
}

// As ticks are made only when a thread looks for them, no late one waits in the queue afterwards.
// False means there was no such timer.
bool WindowSystem::KillTimer(WindowHandle window, std::uintptr_t id) {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  return it != mWindows.end() && it->second.timers.erase(id) > 0;
}

// ---- Mouse

WindowHandle WindowSystem::SetCapture(WindowHandle window) {
  // Records the new holder first and notifies the old one last, without the lock, so its procedure
  // already sees the new capture. An unknown window changes nothing and the current holder is
  // returned.
  WindowHandle previous;
  {
    std::lock_guard lock(mMutex);
    if (!mWindows.count(window)) return mCapture;
    previous = mCapture;
    mCapture = window;
  }
  mBackend->SetCapture(window);
  // Taking the capture again for the same window is no loss and sends nothing.
  if (previous != WindowHandle::kNone && previous != window) {
    SendMessage(previous, MessageId::kCaptureChanged, 0, static_cast<std::intptr_t>(window));
  }
  return previous;
}

bool WindowSystem::ReleaseCapture() {
  WindowHandle previous;
  {
    std::lock_guard lock(mMutex);
    previous = mCapture;
    mCapture = WindowHandle::kNone;
  }
  mBackend->SetCapture(WindowHandle::kNone);
  // The window that lost the capture gets 0 as the new holder; with no holder there is nobody to
  // tell.
  if (previous != WindowHandle::kNone) SendMessage(previous, MessageId::kCaptureChanged, 0, 0);
  return true;
}

WindowHandle WindowSystem::GetCapture() const {
  std::lock_guard lock(mMutex);
  return mCapture;
}

// One window is tracked at a time: a request for another window drops the earlier one, while
// repeated requests for the same window add up. A tracking value of 0 cancels the window's
// requests.
bool WindowSystem::TrackMouse(WindowHandle window, std::uint32_t tracking) {
  bool leftAlready = false;
  {
    std::lock_guard lock(mMutex);
    if (!mWindows.count(window)) return false;
    if (tracking == 0) {
      if (mPointer.tracked == window) mPointer.tracking = 0;
      return true;
    }
    if (mPointer.tracked != window) mPointer.tracking = 0;
    mPointer.tracked = window;
    mPointer.tracking |= tracking;
    // A hover request waits the hover time from now, as the pointer rests:
    // asking again right after a hover must not find it due at once.
    if (tracking & static_cast<std::uint32_t>(MouseTracking::kHover)) mPointer.restingSince = mBackend->NowMs();
    const auto leave = static_cast<std::uint32_t>(MouseTracking::kLeave);
    // The pointer is not over the window, so no leave event would come to answer the request. It
    // is answered right away and its bit is cleared.
    if ((tracking & leave) && mPointer.over != window) {
      leftAlready = true;
      mPointer.tracking &= ~leave;
    }
  }
  // PostMessage, not PostInput, which would drop this leave because the request bit is already
  // cleared.
  if (leftAlready) PostMessage(window, MessageId::kMouseLeave, 0, 0);
  return true;
}

// ---- Focus and activation

WindowHandle WindowSystem::SetFocus(WindowHandle window) {
  // Stores the new focus before sending, so both procedures see it through GetFocus. The loser
  // hears before the winner, and each message names the other window. kNone takes the focus away;
  // an unknown window changes nothing.
  WindowHandle previous;
  {
    std::lock_guard lock(mMutex);
    previous = mFocus;
    if (window != WindowHandle::kNone && !mWindows.count(window)) return previous;
    if (previous == window) return previous;
    mFocus = window;
  }
  if (previous != WindowHandle::kNone) {
    SendMessage(previous, MessageId::kKillFocus, static_cast<std::uintptr_t>(window), 0);
  }
  if (window != WindowHandle::kNone) {
    SendMessage(window, MessageId::kSetFocus, static_cast<std::uintptr_t>(previous), 0);
  }
  return previous;
}

WindowHandle WindowSystem::GetFocus() const {
  std::lock_guard lock(mMutex);
  return mFocus;
}

// Works like SetFocus, with the old window told first, but an unknown handle or the window already
// active sends nothing.
WindowHandle WindowSystem::SetActiveWindow(WindowHandle window) {
  WindowHandle previous;
  {
    std::lock_guard lock(mMutex);
    previous = mActive;
    if (!mWindows.count(window) || previous == window) return previous;
    mActive = window;
  }
  if (previous != WindowHandle::kNone) {
    SendMessage(previous, MessageId::kActivate, static_cast<std::uintptr_t>(ActivateKind::kInactive),
                static_cast<std::intptr_t>(window));
  }
  SendMessage(window, MessageId::kActivate, static_cast<std::uintptr_t>(ActivateKind::kActive),
              static_cast<std::intptr_t>(previous));
  return previous;
}

WindowHandle WindowSystem::GetActiveWindow() const {
  std::lock_guard lock(mMutex);
  return mActive;
}

bool WindowSystem::SetForegroundWindow(WindowHandle window) {
  // A refused raise leaves the foreground and active windows as they were, so the state does not
  // claim what the desktop did not grant.
  if (!IsWindow(window) || IsHostWindow(window) || !mBackend->Raise(window)) return false;
  {
    std::lock_guard lock(mMutex);
    mForeground = window;
  }
  SetActiveWindow(window);
  return true;
}

WindowHandle WindowSystem::GetForegroundWindow() const {
  std::lock_guard lock(mMutex);
  return mForeground;
}

// ---- Keyboard

std::int16_t WindowSystem::GetKeyState(VirtualKey key) const {
  std::lock_guard lock(mMutex);
  const std::uint8_t state = mKeys[static_cast<std::uint8_t>(key)];
  // A held key sets the sign, so callers can test for a negative value, and bit 0 carries the
  // toggle: 0x81 gives 0xFF81 (-127), 0x01 gives 1.
  std::uint16_t result = (state & kKeyDownBit) ? 0xFF80 : 0;
  if (state & kKeyToggledBit) result |= 1;
  return static_cast<std::int16_t>(result);
}

// ---- Cursors, clipboard, message boxes

CursorHandle WindowSystem::CreateCursor(const CursorImage& image) {
  // The pixel count must match the size exactly, so 32 by 32 needs 1024 entries. Negative sizes
  // are ruled out before the conversion to size_t, which would make them huge.
  if (image.width <= 0 || image.height <= 0 ||
      image.argb.size() != static_cast<std::size_t>(image.width) * image.height) {
    return CursorHandle::kNone;
  }
  return mBackend->CreateCursor(image);
}

void WindowSystem::DestroyCursor(CursorHandle cursor) {
  if (cursor != CursorHandle::kNone) mBackend->DestroyCursor(cursor);
}

CursorHandle WindowSystem::ArrowCursor() { return mBackend->ArrowCursor(); }

void WindowSystem::SetWindowCursor(WindowHandle window, CursorHandle cursor) {
  std::lock_guard lock(mMutex);
  auto it = mWindows.find(window);
  // Only stored here; it shows when DefaultProcedure next handles kSetCursor for the window.
  if (it != mWindows.end()) it->second.cursor = cursor;
}

// Takes effect at once, but lasts only until a handled kSetCursor puts a window's own cursor back.
void WindowSystem::SetCursor(CursorHandle cursor) { mBackend->SetCursor(cursor); }

void WindowSystem::ShowCursor(bool visible) { mBackend->ShowCursor(visible); }

bool WindowSystem::SetClipboardText(const std::string& utf8) {
  return mBackend->SetClipboardText(utf8);
}

bool WindowSystem::HasClipboardText() { return mBackend->HasClipboardText(); }

std::string WindowSystem::GetClipboardText() {
  return mBackend->HasClipboardText() ? mBackend->GetClipboardText() : std::string();
}

MessageBoxResult WindowSystem::ShowMessageBox(WindowHandle owner, const std::string& text,
                                              const std::string& caption,
                                              const MessageBoxStyle& style) {
  // Called without mMutex, because the box stays up until a button closes it and other threads
  // must be able to post meanwhile.
  return mBackend->ShowMessageBox(owner, text, caption, style);
}

}  // namespace host::window
