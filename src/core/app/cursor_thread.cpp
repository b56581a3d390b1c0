/*
 * Calls `move` over and over on a thread of its own, its answer choosing the pause before the next
 * call. Stop raises a flag under the mutex, wakes the loop and joins it.
 */
#include "core/app/cursor_thread.h"

#include <chrono>
#include <string>
#include <utility>

#include "core/platform/log/log.h"

TCursorThread::TCursorThread(std::function<bool()> move, const host::os::ThreadStarter& start)
    : mMove(std::move(move)) {
  std::string refusal;
  mThread = host::os::StartThreadOrSayWhyNot(
      start, [this] { Loop(); }, refusal);
  // The engine makes this thread before its log starts.
  if (!mThread.joinable())
    LogErrorEarly("The pointer's image moves with the frames alone: its thread cannot start (%s)",
                  refusal.c_str());
}

TCursorThread::~TCursorThread() { Stop(); }

void TCursorThread::Stop() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWake.notify_all();
  if (mThread.joinable()) mThread.join();
}

void TCursorThread::Loop() {
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mStop) {
    // `move` runs unlocked, so that Stop can raise the flag meanwhile; the join then waits for
    // that one call to return.
    lock.unlock();
    const bool tracking = mMove && mMove();
    lock.lock();
    const uint32_t pause = tracking ? kTrackingPauseMs : kIdlePauseMs;
    mWake.wait_for(lock, std::chrono::milliseconds(pause), [this] { return mStop; });
  }
}
