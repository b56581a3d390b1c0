#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "host/os/thread_starter.h"

// The thread that keeps the software mouse image at the pointer between
// frames: it asks `move` to redraw the image every 16 ms while that answers
// that the image is at a known position, every 250 ms otherwise (no display
// yet, a display that cannot draw, no position reported yet). `move` runs
// on the thread and must take the display's mouse mutex itself (with a
// limit, skipping the move when it does not get it). Stopping wakes the
// thread at once and waits for it to end. When the system refuses the
// thread the image follows the pointer with the frames alone, said on
// standard error and in the log (once it starts).
class TCursorThread {
 public:
  static constexpr uint32_t kTrackingPauseMs = 16;
  static constexpr uint32_t kIdlePauseMs = 250;

  // Starts the thread through `start` (std::thread's when empty).
  explicit TCursorThread(std::function<bool()> move, const host::os::ThreadStarter& start = {});
  // Stops the thread.
  ~TCursorThread();
  TCursorThread(const TCursorThread&) = delete;
  TCursorThread& operator=(const TCursorThread&) = delete;

  // Ends the thread and waits for it; `move` is not called afterwards.
  // Harmless when already stopped.
  void Stop();
  // Whether the thread runs (false once stopped, or when it was refused).
  bool IsRunning() const { return mThread.joinable(); }

 private:
  void Loop();

  std::function<bool()> mMove;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStop = false;
  std::thread mThread;
};
