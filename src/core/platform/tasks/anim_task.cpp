/*
 * Keeps a task's due time and its place in its clock's task list. Schedule sets the due time,
 * IsReady compares it with the clock, and Run moves it on before calling Animate. A task leaves
 * the old clock's list before mClock changes.
 */
#include "core/platform/tasks/anim_task.h"

#include "core/platform/tasks/platform_time.h"

namespace {
constexpr int32_t kResyncLateness = 1000;
}  // namespace

TAnimTask::TAnimTask(TClock* clock) : mClock(clock) {
  mDue = GetTime();
  JoinClock();
}

TAnimTask::~TAnimTask() { LeaveClock(); }

void TAnimTask::JoinClock() {
  if (!mClock) return;
  mPrevOnClock = nullptr;
  mNextOnClock = mClock->mFirstTask;
  if (mNextOnClock) mNextOnClock->mPrevOnClock = this;
  mClock->mFirstTask = this;
}

void TAnimTask::LeaveClock() {
  if (!mClock) return;
  // No predecessor is taken to mean the head of the list, so this may run only while the task is
  // linked.
  if (mPrevOnClock)
    mPrevOnClock->mNextOnClock = mNextOnClock;
  else
    mClock->mFirstTask = mNextOnClock;
  if (mNextOnClock) mNextOnClock->mPrevOnClock = mPrevOnClock;
  mPrevOnClock = mNextOnClock = nullptr;
}

void TAnimTask::LeaveDestroyedClock() {
  TClock* const dying = mClock;
  OnClockDestroyed();
  // An override that stayed on the dying clock is unlinked here; otherwise the loop in ~TClock
  // could go on forever.
  if (mClock != dying) return;
  LeaveClock();
  mClock = nullptr;
}

int32_t TAnimTask::GetTime() const {
  return mClock ? mClock->GetTime() : static_cast<int32_t>(GetPlatformTime());
}

bool TAnimTask::IsReady(TTaskPass pass) {
  if (pass == TTaskPass::kBeforeDraw) return mRunBeforeDraw;
  if (mDue == kNotScheduled) return false;
  return TimeDifference(GetTime(), mDue) >= 0;
}

bool TAnimTask::Run() {
  const int32_t now = GetTime();
  if (TimeDifference(now, mDue) > kResyncLateness) mDue = GetTime();
  bool result;
  do {
    // Moved on before Animate, so a Stop or Schedule made there stands. Due at 100 with interval
    // 50 and now 250, catching up animates three times and leaves 250.
    mDue = TimeSum(mFromNow ? now : mDue, mInterval);
    result = Animate();
    // Catching up needs an interval: at 0 the task would never get ahead.
    // The comparison is unsigned, so a task that stopped itself (-1) ends.
  } while (result && mCatchUp && mInterval != 0 &&
           static_cast<uint32_t>(mDue) < static_cast<uint32_t>(now));
  return result;
}

void TAnimTask::Schedule(int32_t delay, bool repeat, bool fromNow, bool catchUp) {
  mFromNow = fromNow;
  mCatchUp = catchUp;
  if (!fromNow && mDue != kNotScheduled)
    mDue = TimeSum(mDue, delay);
  else
    mDue = TimeSum(GetTime(), delay);
  mInterval = repeat ? delay : 0;
}

void TAnimTask::Stop() {
  mDue = kNotScheduled;
  mRunBeforeDraw = false;
}

int32_t TAnimTask::GetTimeSinceDue() const {
  return mDue == kNotScheduled ? -1 : TimeDifference(GetTime(), mDue);
}

void TAnimTask::SetClock(TClock* clock) {
  if (clock == mClock) return;
  // The task stays as early or as late as it was, now on the new clock.
  const bool scheduled = mDue != kNotScheduled;
  // Read before mClock changes: 30 ms late, with the new clock at 500, gives a due time of 470.
  const int32_t late = scheduled ? GetTimeSinceDue() : 0;
  LeaveClock();
  mClock = clock;
  JoinClock();
  if (scheduled) mDue = TimeDifference(GetTime(), late);
}
