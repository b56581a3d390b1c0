#pragma once

#include <ctime>

// Each prints its one summary line.
void PrintMixFactor();
void PrintOggFactor();

// CPU time of the calling thread in seconds: the factors are for one core,
// whatever else the machine runs.
inline double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
