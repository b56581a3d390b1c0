#include "core/app/cursor_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Counts the thread's moves and lets the test wait for a number of them.
class MoveCounter {
 public:
  bool Move(bool answer) {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mMoves;
    mChanged.notify_all();
    return answer;
  }
  void WaitFor(int moves) {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mMoves >= moves; });
  }
  int Moves() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mMoves;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  int mMoves = 0;
};

TEST(CursorThread, MovesUntilStoppedAndNeverAfter) {
  MoveCounter counter;
  TCursorThread thread([&] { return counter.Move(true); });
  counter.WaitFor(3);
  thread.Stop();
  const int moves = counter.Moves();
  thread.Stop();  // a second stop is harmless
  EXPECT_EQ(counter.Moves(), moves);
}

TEST(CursorThread, StoppingEndsAnIdlePauseAtOnce) {
  // The idle pause is long; stopping must not wait it out (the test would
  // hang on join otherwise, under a test time-out rather than a timed check).
  MoveCounter counter;
  auto thread = std::make_unique<TCursorThread>([&] { return counter.Move(false); });
  counter.WaitFor(1);
  thread.reset();
  EXPECT_GE(counter.Moves(), 1);
}

// A system that refuses the thread leaves the image to the frames: nothing
// throws, nothing moves it, and stopping is harmless.
TEST(CursorThread, ARefusedThreadLeavesTheImageToTheFrames) {
  for (const bool noMemory : {false, true}) {
    MoveCounter counter;
    TCursorThread thread([&] { return counter.Move(true); },
                         [noMemory](std::function<void()>) -> std::thread {
                           if (noMemory) throw std::bad_alloc();
                           throw std::system_error(
                               std::make_error_code(std::errc::resource_unavailable_try_again));
                         });
    EXPECT_FALSE(thread.IsRunning());
    thread.Stop();
    EXPECT_EQ(counter.Moves(), 0);
  }
}

}  // namespace
