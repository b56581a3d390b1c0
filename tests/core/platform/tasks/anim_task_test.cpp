/*
 * Checks when a task is due, how it repeats and which clock it follows, on a fake time that the
 * tests move with Advance. Schedule sets the next due time, IsReady compares it with the task's
 * clock, and Run does the work and moves a repeating task on. GetTimeSinceDue is negative while a
 * task is still early.
 */
#include "core/platform/tasks/anim_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/platform/tasks/task_list.h"
#include "counting_task.h"
#include "fake_time.h"

namespace {

using AnimTaskTest = FakeTimeTest;

TEST_F(AnimTaskTest, ANewTaskIsDueAtOnce) {
  CountingTask task;
  EXPECT_TRUE(task.IsScheduled());
  EXPECT_EQ(task.GetTimeSinceDue(), 0);
  EXPECT_TRUE(task.IsReady(TTaskPass::kOrdinary));
  EXPECT_FALSE(task.IsReady(TTaskPass::kBeforeDraw));
  task.SetRunBeforeDraw(true);
  EXPECT_TRUE(task.IsReady(TTaskPass::kBeforeDraw));
  task.Stop();
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  EXPECT_FALSE(task.IsReady(TTaskPass::kBeforeDraw));
  // An unscheduled task also answers -1, so this value alone cannot be told from one millisecond
  // early.
  EXPECT_EQ(task.GetTimeSinceDue(), -1);
}

TEST_F(AnimTaskTest, ScheduleCountsFromTheDueTimeOrFromNow) {
  CountingTask task;
  const int32_t start = task.GetDue();
  Advance(30);
  task.Schedule(100);
  // Counted from the old due time, not from now, which would give start + 130. The next call asks
  // for now and gets just that.
  EXPECT_EQ(task.GetDue(), start + 100);
  EXPECT_EQ(task.GetInterval(), 0);
  task.Schedule(100, true, true);
  EXPECT_EQ(task.GetDue(), start + 130);
  EXPECT_EQ(task.GetInterval(), 100);
  task.Stop();
  task.Schedule(10);  // unscheduled: from now
  EXPECT_EQ(task.GetDue(), start + 40);
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  Advance(10);
  EXPECT_TRUE(task.IsReady(TTaskPass::kOrdinary));
}

// Due at 100 and run at 450, the task has missed the times 100, 200, 300 and 400. Catching up
// makes those 4 runs and leaves 500 as the next, 400 after the old one; otherwise it runs once and
// moves on by 100.
TEST_F(AnimTaskTest, ALateRepeatingTaskCatchesUpOnlyWhenAsked) {
  struct Case {
    bool catchUp;
    int runs;
    int32_t nextDue;  // after the old due time
  };
  for (const Case& c : {Case{true, 4, 400}, Case{false, 1, 100}}) {
    CountingTask task;
    const int32_t due = task.GetDue();
    task.Schedule(100, true, false, c.catchUp);
    ASSERT_EQ(task.GetDue(), due + 100);
    Advance(450);  // 350 ms late
    ASSERT_TRUE(task.IsReady(TTaskPass::kOrdinary));
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.mRuns, c.runs);
    EXPECT_EQ(task.GetDue() - (due + 100), c.nextDue);
  }
}

// At 1500 ms late the missed runs are dropped even with catching up on: one run, and the next is
// due 100 ms from now.
TEST_F(AnimTaskTest, AVeryLateTaskResynchronises) {
  CountingTask task;
  task.Schedule(100, true, false, true);
  Advance(1600);  // 1500 ms late
  task.Run();
  EXPECT_EQ(task.mRuns, 1);
  EXPECT_EQ(task.GetTimeSinceDue(), -100);
}

TEST_F(AnimTaskTest, RepeatsFromNowWhenAsked) {
  CountingTask task;
  task.Schedule(100, true, true);
  Advance(130);
  task.Run();
  // The next run is at 130 + 100 = 230. Counted from the due time it would be at 200, just 70 ms
  // away.
  EXPECT_EQ(task.GetTimeSinceDue(), -100);
}

TEST_F(AnimTaskTest, AOneShotTaskThatKeepsGoingStaysDue) {
  CountingTask task;
  task.Run();
  task.Run();
  EXPECT_EQ(task.mRuns, 2);
  EXPECT_TRUE(task.IsReady(TTaskPass::kOrdinary));
}

// The loop has to look at the task after each run, as the body may stop it. With an interval of 0
// the due time would not move, so catching up would have no end.
TEST_F(AnimTaskTest, CatchUpEndsWhenTheTaskStopsItselfOrHasNoInterval) {
  CountingTask stopping;
  stopping.Schedule(10, true, false, true);
  stopping.mBody = [&] {
    if (stopping.mRuns == 2) stopping.Stop();
    return true;
  };
  Advance(500);
  stopping.Run();
  EXPECT_EQ(stopping.mRuns, 2);
  EXPECT_FALSE(stopping.IsReady(TTaskPass::kOrdinary));

  CountingTask noInterval;
  noInterval.Schedule(0, true, false, true);
  Advance(500);
  noInterval.Run();
  EXPECT_EQ(noInterval.mRuns, 1);
}

// A new clock stands still until resumed. The 99 ms before the pause and the 1 ms after it add up
// to the 100 due; the 5000 ms between do not count.
TEST_F(AnimTaskTest, ATaskOnAPausedClockWaitsForIt) {
  TClock clock;
  CountingTask task(&clock);
  task.Schedule(100);
  Advance(1000);
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  clock.Resume();  // starts at 0, due at 100
  Advance(99);
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  clock.Pause();
  Advance(5000);
  EXPECT_FALSE(task.IsReady(TTaskPass::kOrdinary));
  EXPECT_EQ(task.GetDue(), 100);
  clock.Resume();
  Advance(1);
  EXPECT_TRUE(task.IsReady(TTaskPass::kOrdinary));
}

TEST_F(AnimTaskTest, MovingToAnotherClockKeepsTheTimeToTheDueTime) {
  TClock clock;
  clock.Resume();
  CountingTask task;
  task.Schedule(100);
  task.SetClock(&clock);
  EXPECT_EQ(task.GetClock(), &clock);
  // The task had 100 ms left and the new clock stands at 0, so the due time becomes 100 on that
  // clock.
  EXPECT_EQ(task.GetDue(), 100);
  EXPECT_EQ(task.GetTimeSinceDue(), -100);
  task.Stop();
  task.SetClock(nullptr);
  EXPECT_FALSE(task.IsScheduled());
}

// A clock destroyed before its tasks hands them to the platform time, each
// as early or as late as it was; the clock's memory is never read again.
TEST_F(AnimTaskTest, TasksOutliveTheirClockOnThePlatformTime) {
  auto clock = std::make_unique<TClock>();
  clock->Resume();
  CountingTask early(clock.get());
  early.Schedule(100);
  CountingTask late(clock.get());
  CountingTask elsewhere;
  Advance(30);
  TClock other;
  CountingTask moved(clock.get());
  // Moved away before the clock is destroyed, so it must keep its new clock and not be handed to
  // the platform time.
  moved.SetClock(&other);
  clock.reset();
  EXPECT_EQ(early.GetClock(), nullptr);
  EXPECT_EQ(late.GetClock(), nullptr);
  EXPECT_EQ(moved.GetClock(), &other);
  EXPECT_EQ(early.GetTimeSinceDue(), -70);
  EXPECT_EQ(late.GetTimeSinceDue(), 30);
  EXPECT_EQ(elsewhere.GetTimeSinceDue(), 30);
  Advance(70);
  EXPECT_TRUE(early.IsReady(TTaskPass::kOrdinary));
}

// Tasks leave their clock's list as they go, whatever the order; the clock
// then releases only the tasks still on it.
TEST_F(AnimTaskTest, ATaskGoneBeforeItsClockLeavesIt) {
  auto clock = std::make_unique<TClock>();
  auto first = std::make_unique<CountingTask>(clock.get());
  auto second = std::make_unique<CountingTask>(clock.get());
  auto third = std::make_unique<CountingTask>(clock.get());
  CountingTask kept(clock.get());
  // Removes from the middle, then takes one task off and puts it back, so that the list is
  // relinked in several places before the clock goes.
  second.reset();
  third->SetClock(nullptr);
  third->SetClock(clock.get());
  first.reset();
  third.reset();
  CountingTask last(clock.get());
  clock.reset();
  EXPECT_EQ(kept.GetClock(), nullptr);
  EXPECT_EQ(last.GetClock(), nullptr);
}

TEST_F(AnimTaskTest, RunsFromATaskList) {
  TTaskList list;
  auto* task = list.Add(std::make_unique<CountingTask>());
  task->Schedule(100, true);
  // The run is counted before the body is called, so the first run sees 1 and goes on, and the
  // second sees 2 and ends the task.
  task->mBody = [task] { return task->mRuns < 2; };
  list.Run(TTaskPass::kOrdinary);
  Advance(100);
  list.Run(TTaskPass::kOrdinary);
  list.Run(TTaskPass::kBeforeDraw);  // not a before-draw task
  EXPECT_EQ(task->mRuns, 1);
  Advance(100);
  list.Run(TTaskPass::kOrdinary);  // finishes and is deleted
  // The task pointer is no longer valid here, so just the list is examined.
  EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
