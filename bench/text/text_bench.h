#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Summary lines printed before the detailed benchmarks.
void PrintGlyphRatios();
void PrintParagraphFigures();

// The median time of `runs` calls of `work`, in microseconds.
template <typename Work>
double MedianMicroseconds(int runs, Work&& work) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<size_t>(runs / 2)];
}
