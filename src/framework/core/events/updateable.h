#pragma once

#include <cstdint>
#include <map>

#include "core/platform/tasks/anim_task.h"
#include "core/platform/tasks/task_list.h"
#include "core/platform/text/string.h"

class VUpdateTask;

// A mix-in for objects with named timed updates: StartUpdate puts a timed
// task (VUpdateTask) in the task list that calls Update with the name and
// its times at an interval, or in frame mode in the pass just before
// drawing. Updates are known by the StringHash of their name; all of them
// stop when the object is destroyed, and a stopped task never calls its
// object again. Main thread only.
class IUpdateable {
 public:
  // New update tasks go to `tasks`, which owns them.
  explicit IUpdateable(TTaskList& tasks) : mTasks(tasks) {}
  virtual ~IUpdateable();
  IUpdateable(const IUpdateable&) = delete;
  IUpdateable& operator=(const IUpdateable&) = delete;

  // The clock that times new updates; null: the platform time.
  virtual TClock* GetUpdateClock() { return nullptr; }
  // Moves every running update of the object to the clock.
  virtual void SetUpdateClock(TClock* clock);
  // One wake of the update `name`; false ends it.
  virtual bool Update(const TString& name, uint32_t now, uint32_t sinceLast, uint32_t sinceStart) = 0;

  // Starts (or restarts) the named update.
  VUpdateTask* StartUpdate(const TString& name, uint32_t intervalMs, bool frameMode, TClock* clock = nullptr);
  // Stops the named update; an empty name stops all of them.
  void StopUpdate(const TString& name);
  // Wakes the update `ms` from now and every `ms` after that.
  void SetUpdateInterval(const TString& name, uint32_t ms);
  VUpdateTask* FindUpdate(const TString& name) const;
  // Whether the named update runs; an empty name: whether any does.
  bool IsUpdating(const TString& name) const;

  TTaskList& GetTaskList() const { return mTasks; }

 private:
  friend class VUpdateTask;

  struct Registration {
    VUpdateTask* task;
    TString name;
  };

  // Drops the entry of `hash` while it is still `task`'s.
  void ForgetUpdate(uint32_t hash, const VUpdateTask* task);
  // Deletes a stopped task now where that is safe (see the .cpp).
  void Discard(VUpdateTask* task);

  TTaskList& mTasks;
  // The running updates by the hash of their name; the task list owns the
  // tasks.
  std::map<uint32_t, Registration> mUpdates;
};

// The timed task behind one named update.
class VUpdateTask : public TAnimTask {
 public:
  VUpdateTask(IUpdateable* target, const TString& name, uint32_t intervalMs, bool frameMode, TClock* clock);
  ~VUpdateTask() override;

  bool Animate() override;
  void Restart(uint32_t intervalMs, bool frameMode, TClock* clock);
  // Detaches the task from its object; it ends on its next wake, at once.
  void Stop();
  // Moves the task to `clock`, keeping elapsed times continuous.
  void SetClock(TClock* clock);
  // A clock that goes hands the task to the platform time.
  void OnClockDestroyed() override { SetClock(nullptr); }
  // The time on the task's base (its clock, or the platform time).
  uint32_t GetTime() const { return static_cast<uint32_t>(TAnimTask::GetTime()); }

  const TString& GetName() const { return mName; }
  bool IsStopped() const { return mStopped; }
  bool IsFrameMode() const { return mFrameMode; }
  uint32_t GetInterval() const { return mIntervalMs; }

 private:
  friend class IUpdateable;
  void Arm();
  void Detach();

  TString mName;
  IUpdateable* mTarget;
  uint32_t mStartTime = 0;
  uint32_t mLastTime = 0;
  uint32_t mIntervalMs;
  bool mStopped = false;
  bool mFrameMode;
};
