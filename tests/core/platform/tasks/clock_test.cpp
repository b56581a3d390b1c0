/*
 * Drives a TClock with a fake platform time: the clock adds up time only between Resume and Pause,
 * and each Advance supplies the milliseconds that GetTime must or must not count.
 */
#include "core/platform/tasks/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "counting_task.h"
#include "fake_time.h"

namespace {

using ClockTest = FakeTimeTest;

TEST_F(ClockTest, StartsPausedAndCountsFromTheFirstResume) {
  TClock clock;
  EXPECT_TRUE(clock.IsPaused());
  EXPECT_EQ(clock.GetTime(), 0);
  Advance(100000);
  clock.Resume();
  EXPECT_EQ(clock.GetTime(), 0);
  Advance(250);
  EXPECT_EQ(clock.GetTime(), 250);
}

TEST_F(ClockTest, PauseFreezesAndResumeContinues) {
  TClock clock;
  clock.Resume();
  Advance(40);
  // Pause tells whether the clock was already paused, so the second call returns true and leaves
  // the frozen 40 alone.
  EXPECT_FALSE(clock.Pause());
  Advance(10);
  EXPECT_TRUE(clock.Pause());
  EXPECT_EQ(clock.GetTime(), 40);
  Advance(1000);
  clock.Resume();
  EXPECT_EQ(clock.GetTime(), 40);
  Advance(5);
  EXPECT_EQ(clock.GetTime(), 45);
  clock.Resume();  // not paused: nothing
  EXPECT_EQ(clock.GetTime(), 45);
}

TEST_F(ClockTest, SetTimeAndReset) {
  TClock clock;
  clock.Resume();
  clock.SetTime(500);
  Advance(20);
  EXPECT_EQ(clock.GetTime(), 520);
  clock.Reset();
  EXPECT_TRUE(clock.IsPaused());
  EXPECT_EQ(clock.GetTime(), 0);
  Advance(300);
  clock.Resume();
  EXPECT_EQ(clock.GetTime(), 0);
  Advance(7);
  EXPECT_EQ(clock.GetTime(), 7);
}

TEST_F(ClockTest, TimesWrapInThirtyTwoBits) {
  // Sixteen ms before the wrap: the time ends at 0x10, yet the unsigned difference is still 0x20.
  mNow = 0xFFFFFFF0u;
  TClock clock;
  clock.Resume();
  Advance(0x20);
  EXPECT_EQ(clock.GetTime(), 0x20);
  CountingTask task;
  task.Schedule(0x10);
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  Advance(0x10);
  EXPECT_TRUE(task.IsReady(TTaskPass::kOrdinary));
}

}  // namespace
