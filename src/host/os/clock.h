#pragma once

#include <cstdint>

namespace host::os {

// Milliseconds from a monotonic clock, cut to 32 bits: the value wraps to 0
// after about 49.7 days, so callers compare times by unsigned subtraction.
std::uint32_t TimeMs();

// Blocks the calling thread for at least the given number of milliseconds;
// 0 yields the rest of the thread's time slice.
void SleepMs(std::uint32_t milliseconds);

// The scheduler already wakes sleepers with millisecond precision, so raising
// the timer resolution has nothing to do; kept so start-up and shut-down can
// pair the calls.
void BeginTimerResolution(std::uint32_t milliseconds);
void EndTimerResolution(std::uint32_t milliseconds);

}  // namespace host::os
