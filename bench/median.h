#pragma once

// The timing every benchmark shares: one run of some work timed on the
// steady clock, and the median of many runs, which a busy shared machine
// disturbs less than the mean. Times are in milliseconds unless the unit
// says otherwise (std::micro for microseconds).
#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstddef>
#include <ratio>
#include <utility>
#include <vector>

namespace bench {

// The middle value (the upper middle of an even count); 0 for none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The time one call of `work` takes.
template <typename Unit = std::milli, typename Work>
double TimeOf(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - start).count();
}

// The processor time the process (all its threads) spends in one call of
// `work`. Unlike the wall clock it leaves out the time other programs hold
// the core, which on a shared machine is most of the noise.
template <typename Unit = std::milli, typename Work>
double CpuTimeOf(Work&& work) {
  timespec start{}, end{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
  const auto elapsed = std::chrono::seconds(end.tv_sec - start.tv_sec) +
                       std::chrono::nanoseconds(end.tv_nsec - start.tv_nsec);
  return std::chrono::duration<double, Unit>(elapsed).count();
}

// The median time of `runs` calls of `work`, after one untimed call that
// fills the caches and makes what the first call makes.
template <typename Unit = std::milli, typename Work>
double MedianTime(int runs, Work&& work) {
  work();
  std::vector<double> times;
  times.reserve(static_cast<size_t>(std::max(runs, 0)));
  for (int i = 0; i < runs; ++i) times.push_back(TimeOf<Unit>(work));
  return Median(std::move(times));
}

}  // namespace bench
