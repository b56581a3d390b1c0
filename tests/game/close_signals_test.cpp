// Close signals: noted for the game to take, and the limit within which a
// game asked to close must have ended, kept by a thread of their own.
#include "game/close_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the signals' thread would end the process with, kept for the test.
class EndWatch {
 public:
  TCloseSignals::EndNow Hook() {
    return [this](const char* reason) {
      std::lock_guard lock(mMutex);
      mReasons.push_back(reason);
      mChanged.notify_all();
    };
  }
  // The reasons given within `limit`, once one came.
  std::vector<std::string> WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mMutex);
    mChanged.wait_for(lock, limit, [this] { return !mReasons.empty(); });
    return mReasons;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mReasons;
};

TEST(CloseSignalsTest, ASignalIsARequestTakenOnceWithADeadlineFromItsArrival) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  EXPECT_FALSE(signals.Pending());
  EXPECT_FALSE(signals.Deadline());
  signals.SetLoopTakesSignals(true);  // the second one is the loop's
  const auto before = std::chrono::steady_clock::now();
  for (const int signal : {SIGTERM, SIGINT}) {
    raise(signal);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(signals.Pending());
    EXPECT_TRUE(signals.Pending()) << "asking does not take it";
    EXPECT_TRUE(signals.TakeRequest());
    EXPECT_FALSE(signals.TakeRequest());
    EXPECT_FALSE(signals.Pending());
    // The deadline counts from the first signal, however late it is taken.
    ASSERT_TRUE(signals.Deadline());
    EXPECT_GE(*signals.Deadline(), before + 60s);
    EXPECT_LE(*signals.Deadline(), before + 60s + 20ms);
  }
  EXPECT_TRUE(ended.WaitFor(100ms).empty()) << "the loop takes the second signal";
}

// Nothing ends the game in order within the limit (a start held up in a
// read, a shut-down that hangs): the thread ends it at the limit.
TEST(CloseSignalsTest, AGameThatHasNotEndedAtTheLimitIsEnded) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 200ms);
  EXPECT_TRUE(ended.WaitFor(400ms).empty()) << "no signal, no limit";
  const auto sent = std::chrono::steady_clock::now();
  raise(SIGTERM);
  const std::vector<std::string> reasons = ended.WaitFor(5s);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);
  EXPECT_EQ(reasons[0],
            "The game did not end within 200 ms of a close signal; it ends now without shutting "
            "down in order");
}

// A second signal while no loop takes the signals (during the start or the
// shut-down) ends the game at once.
TEST(CloseSignalsTest, ASecondSignalOutsideTheLoopEndsTheGameAtOnce) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  raise(SIGINT);
  EXPECT_TRUE(ended.WaitFor(100ms).empty()) << "the first one is a request";
  raise(SIGTERM);
  const std::vector<std::string> reasons = ended.WaitFor(5s);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "A second close signal ends the game at once");
}

}  // namespace
