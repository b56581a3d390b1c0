/*
 * Guards one thread's message list, quit code and wake flag with a single mutex. Posting, quitting
 * and waking change that state under the lock, then signal the condition variable that WaitFor
 * sleeps on. Messages and the quit code are taken by separate calls, so the order between them is
 * up to the caller.
 */
#include "host/window/message_queue.h"

#include <algorithm>
#include <chrono>

namespace host::window {

bool MessageFilter::Admits(MessageId id) const {
  // Both ends null means no filter; the range test below would then admit kNull alone.
  if (first == MessageId::kNull && last == MessageId::kNull) return true;
  return static_cast<std::uint32_t>(id) >= static_cast<std::uint32_t>(first) &&
         static_cast<std::uint32_t>(id) <= static_cast<std::uint32_t>(last);
}

void MessageQueue::Post(const Message& message) {
  {
    std::lock_guard lock(mMutex);
    mMessages.push_back(message);
  }
  mPosted.notify_all();
}

void MessageQueue::PostQuit(int exitCode) {
  {
    std::lock_guard lock(mMutex);
    // A second request before the first is taken replaces its exit code.
    mQuitCode = exitCode;
  }
  mPosted.notify_all();
}

std::optional<Message> MessageQueue::Take(const MessageFilter& filter, PeekMode mode) {
  std::lock_guard lock(mMutex);
  auto it = std::find_if(mMessages.begin(), mMessages.end(),
                         [&](const Message& m) { return filter.Admits(m.id); });
  if (it == mMessages.end()) return std::nullopt;
  // Copied first, as the erase ends the life of the element that `it` points to.
  Message found = *it;
  if (mode == PeekMode::kRemove) mMessages.erase(it);
  return found;
}

std::optional<int> MessageQueue::TakeQuit(PeekMode mode) {
  std::lock_guard lock(mMutex);
  std::optional<int> code = mQuitCode;
  if (mode == PeekMode::kRemove) mQuitCode.reset();
  return code;
}

void MessageQueue::Wake() {
  {
    std::lock_guard lock(mMutex);
    mWoken = true;
  }
  mPosted.notify_all();
}

void MessageQueue::DropWindow(WindowHandle window) {
  std::lock_guard lock(mMutex);
  std::erase_if(mMessages, [&](const Message& m) { return m.window == window; });
}

std::size_t MessageQueue::DropIf(const std::function<bool(const Message&)>& which) {
  std::lock_guard lock(mMutex);
  return std::erase_if(mMessages, which);
}

bool MessageQueue::WaitFor(std::uint32_t timeoutMs) {
  std::unique_lock lock(mMutex);
  // The condition is tested before sleeping, so a Post or Wake that came before this call is not
  // lost.
  mPosted.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                   [&] { return mWoken || !mMessages.empty() || mQuitCode.has_value(); });
  // Spent however the wait ended: several Wake calls before a wait end just that one.
  mWoken = false;
  return !mMessages.empty() || mQuitCode.has_value();
}

bool MessageQueue::HasPending() const {
  std::lock_guard lock(mMutex);
  return !mMessages.empty() || mQuitCode.has_value();
}

}  // namespace host::window
