#include <benchmark/benchmark.h>

#include <cstdio>

#include "figures_reporter.h"
#include "text_bench.h"

// The summary lines first, then the detailed benchmarks.
int main(int argc, char** argv) {
  PrintGlyphRatios();
  PrintParagraphFigures();
  PrintExpansionFigures();
  std::fflush(stdout);
  return bench::RunBenchmarks(argc, argv);
}
