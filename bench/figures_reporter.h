#pragma once

// How the Google Benchmark programs print: their figures and notes only. The
// library's console reporter first prints a block about the machine and the
// library (the processor's caches, the load, and a warning when the library
// itself was built without NDEBUG, as Debian's is); that block says nothing
// about the figures this project compares, so it is left out. A processor
// whose frequency scales is kept, as a note: it makes real times noisy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ostream>

namespace bench {

class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  // Colours on a terminal, plain text in a pipe, as the library's default.
  FiguresReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  bool ReportContext(const Context& context) override {
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    if (context.cpu_info.scaling == benchmark::CPUInfo::ENABLED)
      GetErrorStream() << "NOTE: the processor's frequency scales; real times are noisy\n";
    return true;
  }
};

// Runs the benchmarks that the command line selects through FiguresReporter.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FiguresReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench

// In place of BENCHMARK_MAIN() (the declaration at its end takes the
// semicolon written after it).
#define ENGINE_BENCHMARK_MAIN()                                              \
  int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); } \
  int main(int, char**)
