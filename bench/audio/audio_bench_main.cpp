#include <benchmark/benchmark.h>

#include <cstdio>

#include "audio_bench.h"
#include "figures_reporter.h"

// The summary lines first, then the detailed benchmarks.
int main(int argc, char** argv) {
  PrintMixFactor();
  PrintOggFactor();
  std::fflush(stdout);
  return bench::RunBenchmarks(argc, argv);
}
