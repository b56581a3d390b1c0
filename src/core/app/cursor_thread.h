#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// The thread that keeps the software mouse image at the pointer between
// frames: it asks `move` to redraw the image every 16 ms while that answers
// that the image is at a known position, every 250 ms otherwise (no display
// yet, a display that cannot draw, no position reported yet). `move` runs
// on the thread and must take the display's mouse mutex itself (with a
// limit, skipping the move when it does not get it). Stopping wakes the
// thread at once and waits for it to end.
class TCursorThread {
 public:
  static constexpr uint32_t kTrackingPauseMs = 16;
  static constexpr uint32_t kIdlePauseMs = 250;

  // Starts the thread.
  explicit TCursorThread(std::function<bool()> move);
  // Stops the thread.
  ~TCursorThread();
  TCursorThread(const TCursorThread&) = delete;
  TCursorThread& operator=(const TCursorThread&) = delete;

  // Ends the thread and waits for it; `move` is not called afterwards.
  // Harmless when already stopped.
  void Stop();

 private:
  void Loop();

  std::function<bool()> mMove;
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStop = false;
  std::thread mThread;
};
