/*
 * Derives clock time from platform time: the base plus what has elapsed since mStart, less the
 * total paused. Pausing freezes a reading; resuming adds the gap to that total.
 */
#include "core/platform/tasks/clock.h"

#include "core/platform/tasks/anim_task.h"
#include "core/platform/tasks/platform_time.h"

namespace {
int32_t Now() { return static_cast<int32_t>(GetPlatformTime()); }
}  // namespace

TClock::~TClock() {
  // Each task leaves the list as it moves to the platform time.
  while (mFirstTask) mFirstTask->LeaveDestroyedClock();
}

int32_t TClock::GetTime() const {
  if (mPaused) return mFrozen;
  return TimeSum(TimeDifference(mBase, mPausedTotal), TimeDifference(Now(), mStart));
}

void TClock::SetTime(int32_t t) {
  mStart = Now();
  mBase = t;
  mFrozen = t;
  mPausedTotal = 0;
}

bool TClock::Pause() {
  if (mPaused) return true;
  mFrozen = GetTime();
  mPaused = true;
  return false;
}

void TClock::Resume() {
  if (!mPaused) return;
  if (!mStarted) {
    mStarted = true;
    SetTime(0);
  }
  // Cleared first, since a paused GetTime would return mFrozen. Frozen at 300 and resumed 200 ms
  // later, it reads 500, so 200 is added.
  mPaused = false;
  mPausedTotal = TimeSum(mPausedTotal, TimeDifference(GetTime(), mFrozen));
}

void TClock::Reset() {
  SetTime(0);
  mPaused = true;
}
