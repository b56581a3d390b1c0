#pragma once

#include <cstdint>

class TAnimTask;

// A pausable millisecond clock over the platform time. A clock is created
// paused; its first Resume starts it at 0, however long ago it was made.
// It knows the timed tasks that run on it: when it is destroyed they go on
// on the platform time, so no task ever reads a clock that is gone.
class TClock {
 public:
  TClock() = default;
  virtual ~TClock();
  // The tasks on a clock belong to that clock object: a clock is not copied.
  TClock(const TClock&) = delete;
  TClock& operator=(const TClock&) = delete;

  // The clock's time: frozen while paused.
  int32_t GetTime() const;
  // Makes the clock read t from now on (paused or not).
  void SetTime(int32_t t);
  // Freezes the clock; true (and nothing changes) when it was already paused.
  bool Pause();
  // Continues from the time at which the clock was paused; the first resume
  // starts it at 0.
  void Resume();
  // Back to 0 and paused; the next resume continues from 0.
  void Reset();

  bool IsPaused() const { return mPaused; }
  bool IsStarted() const { return mStarted; }

 private:
  // TAnimTask keeps this list as tasks join and leave the clock.
  friend class TAnimTask;

  bool mPaused = true;
  bool mStarted = false;
  int32_t mStart = 0;        // platform time when counting last (re)started
  int32_t mBase = 0;         // clock time at that moment
  int32_t mFrozen = 0;       // clock time shown while paused
  int32_t mPausedTotal = 0;  // time spent paused since the last restart
  TAnimTask* mFirstTask = nullptr;  // the tasks timed by this clock, linked through them
};
