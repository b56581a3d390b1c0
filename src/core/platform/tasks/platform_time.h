#pragma once

#include <cstdint>
#include <functional>

// The platform's millisecond time that clocks and timed tasks without a clock
// measure with: a 32-bit count that wraps. It reads the host's monotonic clock
// until a time source is installed; the platform installs its own (time since
// start-up, less any time a web host held the game paused), and tests install
// a hand-driven one.
uint32_t GetPlatformTime();

// Installs the time source; an empty function restores the host clock.
void SetPlatformTimeSource(std::function<uint32_t()> source);

// Difference a - b of two 32-bit times, as a signed 32-bit value.
inline int32_t TimeDifference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// a + b in wrapping 32-bit arithmetic.
inline int32_t TimeSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
