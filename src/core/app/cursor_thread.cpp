#include "core/app/cursor_thread.h"

#include <chrono>
#include <new>
#include <system_error>
#include <utility>

#include "core/platform/log/log.h"

TCursorThread::TCursorThread(std::function<bool()> move, const host::os::ThreadStarter& start)
    : mMove(std::move(move)) {
  try {
    mThread = host::os::StartThread(start, [this] { Loop(); });
  } catch (const std::system_error& refused) {
    Log("The pointer's image moves with the frames alone: its thread cannot start (%s)",
        refused.what());
  } catch (const std::bad_alloc&) {
    Log("The pointer's image moves with the frames alone: its thread cannot start (out of memory)");
  }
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
    lock.unlock();
    const bool tracking = mMove && mMove();
    lock.lock();
    const uint32_t pause = tracking ? kTrackingPauseMs : kIdlePauseMs;
    mWake.wait_for(lock, std::chrono::milliseconds(pause), [this] { return mStop; });
  }
}
