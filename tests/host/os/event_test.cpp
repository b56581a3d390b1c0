/*
 * Checks when waits on an event succeed, within one thread and across two.
 */
#include "host/os/event.h"

#include <gtest/gtest.h>

#include <thread>

#include "host/os/clock.h"

namespace host::os {
namespace {

TEST(Event, AutoResetReleasesOneWaitThenClears) {
  // The first argument selects manual reset, the second the starting state.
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
    // The delay makes it likely that Wait is already blocking when Set comes.
    SleepMs(10);
    event.Set();
  });
  EXPECT_TRUE(event.Wait());
  setter.join();
}

}  // namespace
}  // namespace host::os
