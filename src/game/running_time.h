#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// How long the process ran over a stretch of the steady clock, leaving out
// the time it stood still, stopped (Ctrl+Z, SIGSTOP: a lid shut, a shell's
// job stopped). No clock of the system leaves that time out, so it is
// counted by looks made at least every look interval: a look counts the
// time since the previous one (or since `from`, when that is later), but
// only the time since the process last went on (SIGCONT) when it went on
// in between, and nothing when it comes two intervals late (the process
// stood still; the note that it went on may come a moment after, from
// whichever thread takes the signal, and a looker held up as long on a busy
// machine loses that look's time, which only lengthens what is counted
// against). The close signals' limit and the script watchdog count by it.
std::chrono::nanoseconds RunSinceLook(std::chrono::steady_clock::time_point previousLook,
                                      std::chrono::steady_clock::time_point from,
                                      std::chrono::steady_clock::time_point now,
                                      std::chrono::steady_clock::time_point lastContinued,
                                      std::chrono::nanoseconds lookInterval);

// The time the process ran since a start, counted by RunSinceLook from
// looks made by one looker. Lock-free and without calls other than the
// monotonic clock: a signal handler may start it and look, and any thread
// may ask what a look would count now. Times are nanoseconds of the steady
// clock (CLOCK_MONOTONIC).
class RunningTime {
 public:
  explicit RunningTime(std::chrono::nanoseconds lookInterval) : mLookInterval(lookInterval) {}

  // Counts from `startNs`, nothing counted yet.
  void Start(std::int64_t startNs);
  // Back to before the start.
  void Stop() { mLastLookNs.store(0); }
  bool Started() const { return mLastLookNs.load() != 0; }
  // Adds the time run since the previous look (the start, for the first)
  // and answers the whole; 0 before the start.
  std::chrono::nanoseconds Look(std::int64_t nowNs, std::int64_t lastContinuedNs);
  // What a look made now would answer, without making it.
  std::chrono::nanoseconds Peek(std::int64_t nowNs, std::int64_t lastContinuedNs) const;

 private:
  std::chrono::nanoseconds Since(std::int64_t previousLookNs, std::int64_t nowNs,
                                 std::int64_t lastContinuedNs) const;

  const std::chrono::nanoseconds mLookInterval;
  // The previous look, or the start; 0 before the start.
  std::atomic<std::int64_t> mLastLookNs{0};
  std::atomic<std::int64_t> mCountedNs{0};
  static_assert(std::atomic<std::int64_t>::is_always_lock_free);
};
