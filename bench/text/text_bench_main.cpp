#include <benchmark/benchmark.h>

#include <cstdio>

#include "text_bench.h"

// The summary lines first, then the detailed benchmarks.
int main(int argc, char** argv) {
  PrintGlyphRatios();
  PrintParagraphFigures();
  std::fflush(stdout);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
