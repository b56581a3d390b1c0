#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "host/window/window_types.h"

namespace host::window {

// The posted messages of one thread and its quit request. Any thread may post;
// the owning thread takes. Messages leave in the order they were posted.
class MessageQueue {
 public:
  // Appends the message and wakes a waiting owner.
  void Post(const Message& message);
  // Remembers a quit request with its exit code; it is handed out once the
  // posted messages the filter admits are gone.
  void PostQuit(int exitCode);

  // The first posted message the filter admits, removed when asked.
  std::optional<Message> Take(const MessageFilter& filter, PeekMode mode);
  // The pending quit request's exit code, cleared when asked.
  std::optional<int> TakeQuit(PeekMode mode);

  // Ends a WaitFor early without posting (something else became due, such
  // as a repaint).
  void Wake();

  // Drops every posted message for the window (it was destroyed).
  void DropWindow(WindowHandle window);
  // Drops every posted message that `which` picks (called with the queue
  // held: it may not post); answers how many.
  std::size_t DropIf(const std::function<bool(const Message&)>& which);

  // Waits until something is posted, a quit is requested, Wake is called or
  // the time runs out; answers whether the queue holds anything.
  bool WaitFor(std::uint32_t timeoutMs);
  bool HasPending() const;

 private:
  mutable std::mutex mMutex;
  std::condition_variable mPosted;
  std::deque<Message> mMessages;
  std::optional<int> mQuitCode;
  bool mWoken = false;
};

}  // namespace host::window
