#pragma once

#include <cstdint>

#include "core/platform/tasks/clock.h"
#include "core/platform/tasks/task.h"

// A timed task: runs when its due time on its clock has come, once or
// repeatedly at an interval. Subclasses do their work in Animate. A task is
// listed on its clock; a clock destroyed before the task moves it to the
// platform time (OnClockDestroyed).
class TAnimTask : public TTask {
 public:
  static constexpr int32_t kNotScheduled = -1;

  // Due at once on `clock` (null: the platform time).
  explicit TAnimTask(TClock* clock = nullptr);
  ~TAnimTask() override;
  TAnimTask(const TAnimTask&) = delete;
  TAnimTask& operator=(const TAnimTask&) = delete;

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
  // Called while the task's clock is being destroyed, the clock still
  // readable: the task must leave it. By default it goes on on the platform
  // time, as early or as late as it was.
  virtual void OnClockDestroyed() { SetClock(nullptr); }

  TClock* GetClock() const { return mClock; }
  bool IsScheduled() const { return mDue != kNotScheduled; }
  bool GetRunBeforeDraw() const { return mRunBeforeDraw; }
  int32_t GetDue() const { return mDue; }
  int32_t GetInterval() const { return mInterval; }

 private:
  friend class TClock;
  void JoinClock();
  void LeaveClock();
  // OnClockDestroyed, then off the clock whatever the override did.
  void LeaveDestroyedClock();

  bool mRunBeforeDraw = false;
  int32_t mDue;
  int32_t mInterval = 0;
  bool mFromNow = false;
  bool mCatchUp = false;
  TClock* mClock;  // not owned
  // Neighbours in the list of the tasks on mClock.
  TAnimTask* mPrevOnClock = nullptr;
  TAnimTask* mNextOnClock = nullptr;
};
