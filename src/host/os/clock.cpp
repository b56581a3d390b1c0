/*
 * Reads the monotonic clock and sleeps in whole milliseconds, keeping no state between calls.
 */
#include "host/os/clock.h"

#include <ctime>
#include <sched.h>

namespace host::os {

std::uint32_t TimeMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Widened to 64 bits before multiplying, so only the final cast wraps.
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

void SleepMs(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  // 1500 ms becomes 1 s and 500000000 ns, as nanosleep refuses 1000000000 ns or more.
  timespec wait{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // Sleep again for the remainder when a signal cuts the sleep short.
  while (nanosleep(&wait, &wait) != 0) {
  }
}

void BeginTimerResolution(std::uint32_t) {}
void EndTimerResolution(std::uint32_t) {}

}  // namespace host::os
