/*
 * Tests the clock, events, named mutexes and the exit hook with real time and threads. Waits meant
 * to fail have a limit of 0 or 5 ms, while the one unlimited wait relies on a second thread to set
 * its event.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/os/clock.h"
#include "host/os/event.h"
#include "host/os/named_mutex.h"
#include "host/os/process_exit.h"

namespace host::os {
namespace {

TEST(Clock, SleepAdvancesTheMillisecondClock) {
  const std::uint32_t before = TimeMs();
  SleepMs(20);
  // Unsigned subtraction stays right across the 32-bit wrap.
  EXPECT_GE(static_cast<std::uint32_t>(TimeMs() - before), 20u);
}

TEST(Event, AutoResetReleasesOneWaitThenClears) {
  // The first argument chooses manual reset, the second the starting state: this event starts set,
  // and the first wait uses that up.
  Event event(false, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, ManualResetStaysSetUntilReset) {
  Event event(true, false);
  EXPECT_FALSE(event.Wait(5));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(0));
}

TEST(Event, SetFromAnotherThreadWakesTheWaiter) {
  Event event;
  std::thread setter([&] {
    SleepMs(10);
    event.Set();
  });
  EXPECT_TRUE(event.Wait());
  setter.join();
}

TEST(NamedMutex, OneMutexPerNameRecursiveAndTimed) {
  auto first = OpenNamedMutex("TDXContextMouseMutex:1");
  auto again = OpenNamedMutex("TDXContextMouseMutex:1");
  auto other = OpenNamedMutex("TDXContextMouseMutex:2");
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);

  first->lock();
  first->lock();  // the owner may take it again
  // Starts true, so the check after the join holds only if the other thread tried and failed.
  std::atomic<bool> gotIt{true};
  std::thread([&] {
    gotIt = first->try_lock_for(std::chrono::milliseconds(5));
    if (gotIt) first->unlock();
  }).join();
  EXPECT_FALSE(gotIt);
  // Locked twice, so it takes two unlocks before another thread can get in.
  first->unlock();
  first->unlock();
  std::thread([&] {
    gotIt = first->try_lock_for(std::chrono::milliseconds(5));
    if (gotIt) first->unlock();
  }).join();
  EXPECT_TRUE(gotIt);
}

TEST(ProcessExit, HookSeesTheCodeAndCanStopTheExit) {
  struct Exited {
    int code;
  };
  // Throwing from the hook carries control out of ExitProcess, so the test process lives on.
  const ExitHook old = SetExitHook([](int code) { throw Exited{code}; });
  try {
    ExitProcess(-1);
    ADD_FAILURE() << "ExitProcess returned";
  } catch (const Exited& exited) {
    EXPECT_EQ(exited.code, -1);
  }
  SetExitHook(old);
}

}  // namespace
}  // namespace host::os
