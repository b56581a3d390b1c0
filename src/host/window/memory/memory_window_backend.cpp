/*
 * Plays a desktop in memory: windows, hosts, cursors, the clipboard and message boxes are plain
 * records that the overrides change and the test methods read or set. Calls that change a window's
 * placement or its shown state update the record and, where a desktop would tell the window, build
 * messages and pass them through Inject to WindowSystem::PostInput. Host windows are linked to the
 * game's window by native id on one side and by child handle on the other, and creation and
 * destruction keep both in step. Attach has to come before anything that injects or posts, since
 * mSystem is null until then.
 */
#include "host/window/memory/memory_window_backend.h"

#include <algorithm>

#include "host/window/input_messages.h"
#include "host/window/window_system.h"

namespace host::window {

MemoryWindowBackend::MemoryWindowBackend() {
  // The standard arrow: a small opaque image like any other cursor.
  CursorImage arrow;
  arrow.width = arrow.height = 2;
  arrow.argb.assign(4, 0xFF000000u);
  // The first cursor made, so it takes handle 1; DestroyCursor refuses to remove it.
  mArrow = CreateCursor(arrow);
  mCurrentCursor = mArrow;
}

MemoryWindowBackend::~MemoryWindowBackend() = default;

void MemoryWindowBackend::Inject(const Message& message) {
  // A pointer that moves over a window's client area is there on the screen.
  if (message.id == MessageId::kMouseMove) {
    // The message holds client coordinates, so the window's corner is added: x 20 in a window
    // whose left edge is at 100 puts the pointer at 120. For an unknown window the pointer stays
    // where it was, but the message is still posted.
    if (const WindowState* state = State(message.window)) {
      mPointer = std::make_pair(state->placement.left + LowHalf(message.lParam),
                                state->placement.top + HighHalf(message.lParam));
    }
  }
  mSystem->PostInput(message);
}

void MemoryWindowBackend::Inject(const std::vector<Message>& messages) {
  for (const Message& m : messages) Inject(m);
}

// The pointer leads to the live record, so it shows later changes too; it is good until
// DestroyNativeWindow erases the window.
const MemoryWindowBackend::WindowState* MemoryWindowBackend::State(WindowHandle window) const {
  auto it = mWindows.find(window);
  return it == mWindows.end() ? nullptr : &it->second;
}

const CursorImage* MemoryWindowBackend::CursorImageOf(CursorHandle cursor) const {
  auto it = mCursors.find(cursor);
  return it == mCursors.end() ? nullptr : &it->second;
}

// Hosts stay in mHosts after Close, which only marks them, so the reference holds for the
// backend's lifetime and an id is not given out twice.
MemoryHostWindow& MemoryWindowBackend::CreateHostWindow() {
  const std::uint64_t id = mNextHostId++;
  auto& host = mHosts[id];
  host = std::make_unique<MemoryHostWindow>(id);
  return *host;
}

MemoryHostWindow* MemoryWindowBackend::HostWindow(std::uint64_t nativeId) {
  auto it = mHosts.find(nativeId);
  return it == mHosts.end() ? nullptr : it->second.get();
}

bool MemoryWindowBackend::PostFromHost(std::uint64_t nativeId, MessageId id,
                                       std::uintptr_t wParam, std::intptr_t lParam) {
  MemoryHostWindow* host = HostWindow(nativeId);
  // A closed host, or one whose game window is not there yet or is gone, has nobody to post to.
  if (!host || !host->IsAlive() || host->Child() == WindowHandle::kNone) return false;
  return mSystem->PostMessage(host->Child(), id, wParam, lParam);
}

bool MemoryWindowBackend::CreateNativeWindow(WindowHandle window, const WindowDesc& desc,
                                             std::uint64_t hostParent) {
  WindowState state;
  state.title = desc.title;
  state.placement = desc.placement;
  state.visible = desc.visible;
  // The host is checked before the window is recorded, so a refused creation leaves no trace. A
  // later child of the same host replaces the earlier one as its Child.
  if (hostParent != 0) {
    MemoryHostWindow* host = HostWindow(hostParent);
    if (!host || !host->IsAlive()) return false;
    state.hostParent = hostParent;
    host->SetChild(window);
  }
  mWindows[window] = state;
  return true;
}

void MemoryWindowBackend::DestroyNativeWindow(WindowHandle window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  // The link is cleared only if it still names this window, so destroying an older child leaves a
  // newer one in place. A top-level window has parent 0, which finds no host because ids start
  // higher.
  if (MemoryHostWindow* host = HostWindow(it->second.hostParent); host && host->Child() == window) {
    host->SetChild(WindowHandle::kNone);
  }
  mWindows.erase(it);
}

void MemoryWindowBackend::SetTitle(WindowHandle window, const std::string& utf8) {
  if (auto it = mWindows.find(window); it != mWindows.end()) it->second.title = utf8;
}

void MemoryWindowBackend::SetPlacement(WindowHandle window, const Rect& outer) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  it->second.placement = outer;
  // A minimised window just remembers its new placement; Show reports it when the window is
  // restored. Otherwise the messages go out even if the rectangle is the same as before. With no
  // frame, the outer size is also the client size.
  if (!it->second.minimized) {
    Inject(RestoreMessages(window, outer, outer.Width(), outer.Height()));
  }
}

// An unknown window gives a default rectangle, and the two client queries below build on that.
Rect MemoryWindowBackend::GetWindowRect(WindowHandle window) {
  auto it = mWindows.find(window);
  return it == mWindows.end() ? Rect{} : it->second.placement;
}

Rect MemoryWindowBackend::GetClientRect(WindowHandle window) {
  const Rect outer = GetWindowRect(window);
  return {0, 0, outer.Width(), outer.Height()};
}

// A memory window has no frame: its client area is its whole rectangle.
void MemoryWindowBackend::GetClientOrigin(WindowHandle window, int& x, int& y) {
  const Rect outer = GetWindowRect(window);
  x = outer.left;
  y = outer.top;
}

void MemoryWindowBackend::Show(WindowHandle window, ShowCommand command) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return;
  WindowState& state = it->second;
  // As on a desktop, a top-level window that appears gets the user's input.
  if (command != ShowCommand::kHide && command != ShowCommand::kMinimize && !state.visible &&
      state.hostParent == 0) {
    Inject(ActivationMessages(window, true));
  }
  switch (command) {
    case ShowCommand::kHide: state.visible = false; break;
    // Only makes the window visible: a minimised one stays minimised, unlike with kShowNormal or
    // kRestore.
    case ShowCommand::kShow: state.visible = true; break;
    case ShowCommand::kMinimize:
      state.visible = true;
      // Minimising twice posts the messages once.
      if (!state.minimized) {
        state.minimized = true;
        Inject(MinimizeMessages(window));
      }
      break;
    case ShowCommand::kShowNormal:
    case ShowCommand::kRestore:
      state.visible = true;
      // A window that was not minimised has no change of size to report. One that was reports its
      // current placement, including a change made by SetPlacement in the meantime.
      if (state.minimized) {
        state.minimized = false;
        Inject(RestoreMessages(window, state.placement, state.placement.Width(),
                               state.placement.Height()));
      }
      break;
  }
}

bool MemoryWindowBackend::IsVisible(WindowHandle window) {
  const WindowState* state = State(window);
  return state && state->visible;
}

bool MemoryWindowBackend::IsMinimized(WindowHandle window) {
  const WindowState* state = State(window);
  return state && state->minimized;
}

// Only counts the call; visibility, placement and activation stay as they are.
bool MemoryWindowBackend::Raise(WindowHandle window) {
  auto it = mWindows.find(window);
  if (it == mWindows.end()) return false;
  ++it->second.raised;
  return true;
}

void MemoryWindowBackend::SetFullScreen(WindowHandle window, bool fullScreen) {
  auto it = mWindows.find(window);
  // Asking for the present state again must do nothing: a second switch to full screen would save
  // the monitor's bounds as windowedPlacement and lose the way back.
  if (it == mWindows.end() || it->second.fullScreen == fullScreen) return;
  WindowState& state = it->second;
  state.fullScreen = fullScreen;
  if (fullScreen) {
    // Saved before SetPlacement overwrites it. A window at 100, 100 to 900, 700 takes the
    // monitor's full bounds, panel area included, and gets this same rectangle back afterwards.
    state.windowedPlacement = state.placement;
    SetPlacement(window, GetMonitorNearest(state.placement).bounds);
  } else {
    SetPlacement(window, state.windowedPlacement);
  }
}

bool MemoryWindowBackend::IsFullScreen(WindowHandle window) {
  const WindowState* state = State(window);
  return state && state->fullScreen;
}

Monitor MemoryWindowBackend::GetMonitorNearest(const Rect& rect) {
  if (mMonitors.empty()) return {};
  // The monitor with the largest share of the rectangle; without one, the
  // one whose centre is nearest to the rectangle's.
  const Monitor* best = nullptr;
  long long bestShare = 0;
  for (const Monitor& monitor : mMonitors) {
    const long long w =
        std::min(rect.right, monitor.bounds.right) - std::max(rect.left, monitor.bounds.left);
    const long long h =
        std::min(rect.bottom, monitor.bounds.bottom) - std::max(rect.top, monitor.bounds.top);
    // Both sides must be positive, or two negative ones would multiply into a false share. With
    // monitors side by side that meet at x = 1920, a window from 1800 to 2200 overlaps them by 120
    // and 280 columns, so the second wins. Equal shares keep the earlier monitor.
    if (w > 0 && h > 0 && w * h > bestShare) {
      bestShare = w * h;
      best = &monitor;
    }
  }
  if (best) return *best;
  auto distance = [&](const Monitor& m) {
    // Sums of opposite edges are twice the centre, which avoids halves and leaves the comparison
    // the same.
    const long long dx = (m.bounds.left + m.bounds.right) - (rect.left + rect.right);
    const long long dy = (m.bounds.top + m.bounds.bottom) - (rect.top + rect.bottom);
    return dx * dx + dy * dy;
  };
  best = &mMonitors.front();
  for (const Monitor& monitor : mMonitors) {
    // A tie keeps the earlier monitor in the list.
    if (distance(monitor) < distance(*best)) best = &monitor;
  }
  return *best;
}

bool MemoryWindowBackend::GetCursorPosition(int& x, int& y) {
  // With no known pointer, x and y are left untouched.
  if (!mPointer) return false;
  x = mPointer->first;
  y = mPointer->second;
  return true;
}

// Only answers whether the host can be used; the link to a child is made in CreateNativeWindow.
bool MemoryWindowBackend::AttachHostWindow(std::uint64_t nativeId) {
  return IsHostWindowAlive(nativeId);
}

bool MemoryWindowBackend::IsHostWindowAlive(std::uint64_t nativeId) {
  MemoryHostWindow* host = HostWindow(nativeId);
  return host && host->IsAlive();
}

void MemoryWindowBackend::DeliverToHostWindow(std::uint64_t nativeId, MessageId id,
                                              std::uintptr_t wParam, std::intptr_t lParam) {
  MemoryHostWindow* host = HostWindow(nativeId);
  // A message to a closed or unknown host is dropped without a sign to the sender.
  if (host && host->IsAlive()) host->Receive(id, wParam, lParam);
}

Rect MemoryWindowBackend::GetHostClientRect(std::uint64_t nativeId) {
  MemoryHostWindow* host = HostWindow(nativeId);
  if (!host || !host->IsAlive()) return {};
  return {0, 0, host->ClientWidth(), host->ClientHeight()};
}

// Keeps its own copy of the image. Handles count up and are not taken from destroyed cursors.
CursorHandle MemoryWindowBackend::CreateCursor(const CursorImage& image) {
  const auto handle = static_cast<CursorHandle>(mNextCursor++);
  mCursors[handle] = image;
  return handle;
}

void MemoryWindowBackend::DestroyCursor(CursorHandle cursor) {
  if (cursor == mArrow) return;
  mCursors.erase(cursor);
  // The shown cursor must not name an image that is gone, so it becomes none until the next
  // SetCursor.
  if (mCurrentCursor == cursor) mCurrentCursor = CursorHandle::kNone;
}

bool MemoryWindowBackend::SetClipboardText(const std::string& utf8) {
  // While locked, the earlier text stays and the caller learns of the failure from the result.
  if (mClipboardLocked) return false;
  mClipboard = utf8;
  return true;
}

MessageBoxResult MemoryWindowBackend::ShowMessageBox(WindowHandle owner, const std::string& text,
                                                     const std::string& caption,
                                                     const MessageBoxStyle& style) {
  // Recorded before the answer is chosen, so each box shows up in MessageBoxes whichever way it is
  // answered.
  mMessageBoxes.push_back({owner, text, caption, style});
  // Queued answers are used up in the order they were added, without a check that the box has such
  // a button.
  if (!mAnswers.empty()) {
    MessageBoxResult answer = mAnswers.front();
    mAnswers.pop_front();
    return answer;
  }
  switch (style.buttons) {
    case MessageBoxButtons::kYesNo: return MessageBoxResult::kYes;
    default: return MessageBoxResult::kOk;
  }
}

}  // namespace host::window
