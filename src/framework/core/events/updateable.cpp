#include "framework/core/events/updateable.h"

#include <map>
#include <vector>

#include "framework/core/binding/string_hash.h"

IUpdateable::~IUpdateable() { StopUpdate(TString()); }

VUpdateTask* IUpdateable::StartUpdate(const TString& name, uint32_t intervalMs, bool frameMode, TClock* clock) {
  if (VUpdateTask* task = FindUpdate(name)) {
    task->Restart(intervalMs, frameMode, clock);
    return task;
  }
  VUpdateTask* task = mTasks.Add(std::make_unique<VUpdateTask>(this, name, intervalMs, frameMode, clock));
  mUpdates[StringHash(name)] = Registration{task, name};
  return task;
}

void IUpdateable::StopUpdate(const TString& name) {
  if (!name.IsEmpty()) {
    if (VUpdateTask* task = FindUpdate(name)) {
      task->Stop();
      Discard(task);
    }
    return;
  }
  const std::map<uint32_t, Registration> updates = std::move(mUpdates);
  mUpdates.clear();
  for (const auto& [hash, registration] : updates) {
    registration.task->Detach();
    Discard(registration.task);
  }
}

void IUpdateable::Discard(VUpdateTask* task) {
  // Outside a pass no task runs, so a stopped one goes at once (objects made
  // and let go in a loop that never yields keep nothing); during a pass it
  // may be the one running, and the pass deletes it when it ends.
  if (!mTasks.IsRunning()) mTasks.Remove(task);
}

void IUpdateable::ForgetUpdate(uint32_t hash, const VUpdateTask* task) {
  const auto entry = mUpdates.find(hash);
  if (entry != mUpdates.end() && entry->second.task == task) mUpdates.erase(entry);
}

void IUpdateable::SetUpdateInterval(const TString& name, uint32_t ms) {
  if (VUpdateTask* task = FindUpdate(name)) task->Schedule(static_cast<int32_t>(ms), true, true, false);
}

VUpdateTask* IUpdateable::FindUpdate(const TString& name) const {
  const auto it = mUpdates.find(StringHash(name));
  return it == mUpdates.end() ? nullptr : it->second.task;
}

bool IUpdateable::IsUpdating(const TString& name) const {
  if (name.IsEmpty()) return !mUpdates.empty();
  return FindUpdate(name) != nullptr;
}

void IUpdateable::SetUpdateClock(TClock* clock) {
  std::vector<VUpdateTask*> tasks;
  for (const auto& [hash, registration] : mUpdates) tasks.push_back(registration.task);
  for (VUpdateTask* task : tasks) task->SetClock(clock);
}

VUpdateTask::VUpdateTask(IUpdateable* target, const TString& name, uint32_t intervalMs, bool frameMode,
                         TClock* clock)
    : TAnimTask(clock ? clock : target->GetUpdateClock()),
      mName(name),
      mTarget(target),
      mIntervalMs(intervalMs),
      mFrameMode(frameMode) {
  mStartTime = mLastTime = GetTime();
  Arm();
}

VUpdateTask::~VUpdateTask() {
  if (mTarget) mTarget->ForgetUpdate(StringHash(mName), this);
}

void VUpdateTask::Arm() {
  if (mFrameMode) {
    TAnimTask::Stop();
  } else {
    Schedule(static_cast<int32_t>(mIntervalMs), true, true, false);
  }
  SetRunBeforeDraw(mFrameMode);
}

void VUpdateTask::Restart(uint32_t intervalMs, bool frameMode, TClock* clock) {
  mStartTime = mLastTime = GetTime();
  mIntervalMs = intervalMs;
  mFrameMode = frameMode;
  if (clock) SetClock(clock);
  Arm();
}

void VUpdateTask::Detach() {
  TAnimTask::SetClock(nullptr);
  Schedule(0, true, true, false);
  mStopped = true;
  mTarget = nullptr;
}

void VUpdateTask::Stop() {
  mStopped = true;
  SetClock(nullptr);
  Restart(0, false, nullptr);
  if (mTarget) {
    mTarget->ForgetUpdate(StringHash(mName), this);
    mTarget = nullptr;
  }
}

void VUpdateTask::SetClock(TClock* clock) {
  const uint32_t old = GetTime();
  // The next wake stays as near as it was: an update keeps its phase when
  // its node moves to another layer's clock.
  TAnimTask::SetClock(clock);
  // The start and the last wake are times of the task's base: they move
  // with it. 0 is a time like any other (a layer's clock starts at 0).
  const uint32_t shift = GetTime() - old;
  mStartTime += shift;
  mLastTime += shift;
}

bool VUpdateTask::Animate() {
  if (mStopped) return false;
  if (mFrameMode) {
    // Frame mode is never due by time; the run step may have given it a due
    // time from an earlier schedule.
    TAnimTask::Stop();
    SetRunBeforeDraw(true);
    if (GetClock() && GetClock()->IsPaused()) return true;
  }
  const uint32_t now = GetTime();
  const uint32_t sinceLast = now - mLastTime;
  mLastTime = now;
  if (!mTarget) return false;
  if (!mFrameMode) Schedule(static_cast<int32_t>(mIntervalMs), true, true, false);
  return mTarget->Update(mName, now, sinceLast, now - mStartTime);
}
