#pragma once

#include <cstdint>

// A pausable millisecond clock over the platform time. A clock is created
// paused; its first Resume starts it at 0, however long ago it was made.
class TClock {
 public:
  TClock() = default;
  virtual ~TClock() = default;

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
  bool mPaused = true;
  bool mStarted = false;
  int32_t mStart = 0;        // platform time when counting last (re)started
  int32_t mBase = 0;         // clock time at that moment
  int32_t mFrozen = 0;       // clock time shown while paused
  int32_t mPausedTotal = 0;  // time spent paused since the last restart
};
