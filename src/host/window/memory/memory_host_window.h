#pragma once

#include <cstdint>
#include <vector>

#include "host/window/window_types.h"

namespace host::window {

// A host window inside the process, standing in for the page that embeds the
// game: it has a native id to pass as "-wnd=", keeps every message the game
// sends or posts to it, and can be closed to play a host that disappears.
class MemoryHostWindow {
 public:
  struct Received {
    MessageId id = MessageId::kNull;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
    friend bool operator==(const Received&, const Received&) = default;
  };

  explicit MemoryHostWindow(std::uint64_t nativeId) : mNativeId(nativeId) {}

  std::uint64_t NativeId() const { return mNativeId; }
  bool IsAlive() const { return mAlive; }
  // The host goes away: its id no longer names a window.
  void Close() { mAlive = false; }

  // Every message received, oldest first.
  const std::vector<Received>& Messages() const { return mMessages; }
  void ClearMessages() { mMessages.clear(); }
  void Receive(MessageId id, std::uintptr_t wParam, std::intptr_t lParam) {
    mMessages.push_back({id, wParam, lParam});
  }

  // The size of its client area, 800 x 600 unless set.
  std::int32_t ClientWidth() const { return mClientWidth; }
  std::int32_t ClientHeight() const { return mClientHeight; }
  void SetClientSize(std::int32_t width, std::int32_t height) {
    mClientWidth = width;
    mClientHeight = height;
  }

  // The game window made its child (none until then).
  WindowHandle Child() const { return mChild; }
  void SetChild(WindowHandle child) { mChild = child; }

 private:
  std::uint64_t mNativeId;
  bool mAlive = true;
  std::vector<Received> mMessages;
  WindowHandle mChild = WindowHandle::kNone;
  std::int32_t mClientWidth = 800;
  std::int32_t mClientHeight = 600;
};

}  // namespace host::window
