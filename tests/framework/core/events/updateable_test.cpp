/*
 * Steps a task list by hand and checks when named updates wake and which elapsed times they
 * report. Recorder notes each wake as "name:since last:since start", and its answer decides
 * whether the update goes on. Updates run in the ordinary pass or, if asked, in the pass before
 * drawing. They follow the platform time or a clock of their own, and may change clocks while
 * waiting.
 */
#include <memory>
#include <string>
#include <vector>

#include "../framework_fixture.h"
#include "framework/core/events/updateable.h"

namespace {

// Records every wake; answers `keep`.
class Recorder : public IUpdateable {
 public:
  // While `clock` is null, updates follow the platform time that Step moves.
  explicit Recorder(TTaskList& tasks) : IUpdateable(tasks) {}
  TClock* GetUpdateClock() override { return clock; }
  bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) override {
    wakes.push_back(std::string(name.CStr()) + ":" + std::to_string(sinceLast) + ":" + std::to_string(sinceStart));
    return keep;
  }
  TClock* clock = nullptr;
  bool keep = true;
  std::vector<std::string> wakes;
};

using UpdateableTest = FrameworkTest;

TEST_F(UpdateableTest, TimedUpdatesWakeAtTheirIntervalAndRestartInPlace) {
  Recorder object(mTasks);
  // Nothing happens at 10 ms; the wake comes at 16, then again 20 ms later at 36 in total. An
  // interval of 0 wakes in every pass.
  VUpdateTask* task = object.StartUpdate("move", 16, false);
  Step(10);
  Step(6);
  Step(20);
  EXPECT_EQ(object.StartUpdate("move", 0, false), task);  // restarted, elapsed times reset
  Step(5);
  Step(5);
  EXPECT_EQ(object.wakes, (std::vector<std::string>{"move:16:16", "move:20:36", "move:5:5", "move:5:10"}));
  // The wake that answers false is still recorded, as the fifth; the pass after it adds none.
  object.keep = false;
  Step(1);
  Step(1);
  EXPECT_FALSE(object.IsUpdating("move"));
  EXPECT_EQ(object.wakes.size(), 5u);
}

TEST_F(UpdateableTest, FrameModeWaitsForThePassBeforeDrawingAndAPausedClock) {
  TClock clock;  // created paused; outlives the object's tasks
  Recorder object(mTasks);
  object.StartUpdate("draw", 0, true, &clock);
  // Neither pass wakes the update while its clock is paused. Once the clock runs, the ordinary
  // pass still leaves it to the one before drawing.
  Step(100);
  StepBeforeDraw();
  EXPECT_TRUE(object.wakes.empty());
  clock.Resume();
  Step(10);
  StepBeforeDraw();
  ASSERT_EQ(object.wakes.size(), 1u);
  object.StopUpdate("draw");
  StepBeforeDraw();
  Step(0);
  EXPECT_EQ(object.wakes.size(), 1u);
  EXPECT_TRUE(mTasks.IsEmpty());
}

TEST_F(UpdateableTest, DestroyingAnObjectStopsAllItsUpdates) {
  auto object = std::make_unique<Recorder>(mTasks);
  object->StartUpdate("a", 0, false);
  object->StartUpdate("b", 5, false);
  object->StartUpdate("c", 0, true);
  // The empty name asks whether any update is running.
  EXPECT_TRUE(object->IsUpdating(""));
  object.reset();
  // The object is gone, so a task left in either pass would call into freed memory.
  Step(10);
  StepBeforeDraw();
  EXPECT_TRUE(mTasks.IsEmpty());
}

TEST_F(UpdateableTest, MovingToAnotherClockKeepsElapsedTimesContinuous) {
  TClock clock;  // outlives the object's tasks
  Recorder object(mTasks);
  object.StartUpdate("u", 10, false);
  Step(10);
  clock.Resume();
  clock.SetTime(1000);
  // The new clock reads 1000, but only time that passes on it counts: the second wake reports 10
  // ms since the last and 20 since the start.
  object.SetUpdateClock(&clock);
  Step(10);
  ASSERT_EQ(object.wakes.size(), 2u);
  EXPECT_EQ(object.wakes[1], "u:10:20");
}

// An update moved to another clock waits there what it still had to wait,
// whatever the two clocks read; on a paused clock that wait runs only while
// the clock runs.
TEST_F(UpdateableTest, MovingToAnotherClockKeepsTheTimeLeftToWait) {
  TClock running;  // outlive the object's tasks
  TClock paused;
  running.Resume();
  running.SetTime(5000);
  paused.Resume();
  paused.SetTime(200);
  paused.Pause();
  Recorder object(mTasks);
  object.StartUpdate("u", 50, false);
  Step(20);  // 30 ms left
  object.SetUpdateClock(&running);
  Step(29);
  EXPECT_TRUE(object.wakes.empty());
  Step(1);
  ASSERT_EQ(object.wakes, (std::vector<std::string>{"u:50:50"}));
  Step(40);  // 10 ms left
  object.SetUpdateClock(&paused);
  // The 100 ms pass while the clock is paused and count for nothing. The 10 ms still to wait run
  // as 9 and 1 after Resume, so the wake reports 50 since the last and 100 since the start.
  Step(100);
  EXPECT_EQ(object.wakes.size(), 1u);
  paused.Resume();
  Step(9);
  EXPECT_EQ(object.wakes.size(), 1u);
  Step(1);
  ASSERT_EQ(object.wakes.size(), 2u);
  EXPECT_EQ(object.wakes[1], "u:50:100");
}

}  // namespace
