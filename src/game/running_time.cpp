#include "game/running_time.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point AtNs(std::int64_t ns) {
  return Clock::time_point(
      std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

}  // namespace

std::chrono::nanoseconds RunSinceLook(Clock::time_point previousLook, Clock::time_point from,
                                      Clock::time_point now, Clock::time_point lastContinued,
                                      std::chrono::nanoseconds lookInterval) {
  from = std::max(previousLook, from);
  // A look a whole look late: the process stood still (or the looker was
  // held up as long), and nothing is counted.
  if (now - previousLook >= 2 * lookInterval) return std::chrono::nanoseconds(0);
  // It went on since: only the time since then ran.
  if (lastContinued > from) from = lastContinued;
  return now > from ? std::chrono::duration_cast<std::chrono::nanoseconds>(now - from)
                    : std::chrono::nanoseconds(0);
}

void RunningTime::Start(std::int64_t startNs) {
  mCountedNs.store(0);
  mLastLookNs.store(startNs != 0 ? startNs : 1);
}

std::chrono::nanoseconds RunningTime::Since(std::int64_t previousLookNs, std::int64_t nowNs,
                                            std::int64_t lastContinuedNs) const {
  if (previousLookNs == 0) return std::chrono::nanoseconds(0);
  return RunSinceLook(AtNs(previousLookNs), AtNs(previousLookNs), AtNs(nowNs),
                      AtNs(lastContinuedNs), mLookInterval);
}

std::chrono::nanoseconds RunningTime::Look(std::int64_t nowNs, std::int64_t lastContinuedNs) {
  const std::int64_t previous = mLastLookNs.load();
  if (previous == 0) return std::chrono::nanoseconds(0);
  // The look is taken before what it counts is added: a reader in between
  // finds the time counted the smaller, never twice.
  mLastLookNs.store(std::max(previous, nowNs));
  const std::chrono::nanoseconds ran = Since(previous, nowNs, lastContinuedNs);
  return std::chrono::nanoseconds(mCountedNs.fetch_add(ran.count()) + ran.count());
}

std::chrono::nanoseconds RunningTime::Peek(std::int64_t nowNs, std::int64_t lastContinuedNs) const {
  // The count before the look it follows: a look made in between (which
  // moves the look first) leaves the answer the smaller, never counted twice.
  const std::int64_t counted = mCountedNs.load();
  const std::int64_t previous = mLastLookNs.load();
  if (previous == 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(counted) + Since(previous, nowNs, lastContinuedNs);
}
