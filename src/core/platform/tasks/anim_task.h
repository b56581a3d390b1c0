#pragma once

#include <cstdint>

#include "core/platform/tasks/clock.h"
#include "core/platform/tasks/task.h"

// A timed task: runs when its due time on its clock has come, once or
// repeatedly at an interval. Subclasses do their work in Animate.
class TAnimTask : public TTask {
 public:
  static constexpr int32_t kNotScheduled = -1;

  // Due at once on `clock` (null: the platform time).
  explicit TAnimTask(TClock* clock = nullptr);

  // Before drawing: whether the task runs before drawing. Otherwise:
  // whether it is scheduled and due.
  bool IsReady(TTaskPass pass) override;
  // Advances the due time and animates; a task more than a second late
  // resynchronises instead of replaying its backlog.
  bool Run() override;
  // The subclass's work; true keeps the task going.
  virtual bool Animate() = 0;

  // The time of the task's clock.
  int32_t GetTime() const;
  // Schedules the task `delay` ms ahead: from the previous due time, or from
  // now when fromNow or when not scheduled. A repeating task then repeats
  // every `delay` ms; with catchUp a late one runs again in the same pass
  // until it has caught up.
  void Schedule(int32_t delay, bool repeat = false, bool fromNow = false, bool catchUp = false);
  // Unschedules the task (and stops it running before drawing).
  void Stop();
  void SetRunBeforeDraw(bool flag) { mRunBeforeDraw = flag; }
  // Time since the due time; -1 when not scheduled.
  int32_t GetTimeSinceDue() const;
  // Moves the task to another clock, keeping how late it is.
  void SetClock(TClock* clock);

  TClock* GetClock() const { return mClock; }
  bool IsScheduled() const { return mDue != kNotScheduled; }
  bool GetRunBeforeDraw() const { return mRunBeforeDraw; }
  int32_t GetDue() const { return mDue; }
  int32_t GetInterval() const { return mInterval; }

 private:
  bool mRunBeforeDraw = false;
  int32_t mDue;
  int32_t mInterval = 0;
  bool mFromNow = false;
  bool mCatchUp = false;
  TClock* mClock;  // not owned
};
