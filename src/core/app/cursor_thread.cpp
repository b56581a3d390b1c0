#include "core/app/cursor_thread.h"

#include <chrono>
#include <utility>

TCursorThread::TCursorThread(std::function<bool()> move) : mMove(std::move(move)) {
  mThread = std::thread([this] { Loop(); });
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
