// Engine strings: copies and returns by value cost a counter change; long
// texts are built by doubling writes rather than exact-size appends.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/platform/text/string.h"
#include "figures_reporter.h"

namespace {

void BM_CopyString(benchmark::State& state) {
  const TString text("scripts/levels/level_01/mainloop.lua");
  for (auto _ : state) {
    TString copy = text;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyString);

// The counter makes the formatted number differ from pass to pass, so the same text is not built
// over and over.
void BM_FormatShort(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TString::Format("%s;%d;%d", "sounds/click.ogg", i++, 3));
}
BENCHMARK(BM_FormatShort);

// The source text is made before the loop, so the passes time only the formatting; the byte count
// turns the two lengths into comparable throughputs.
void BM_FormatLong(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(TString::Format("%s", text.c_str()));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatLong)->Arg(1000)->Arg(100000);

void BM_BuildWithWriteAt(benchmark::State& state) {
  const char piece[] = "<node name=\"value\"/>\n";
  for (auto _ : state) {
    TString out;
    unsigned position = 0;
    // Each write starts where the one before it ended; the size less one leaves out the
    // terminating zero, so 10,000 pieces of 21 bytes make 210,000 bytes.
    for (int i = 0; i < state.range(0); ++i) position = out.WriteAt(position, piece, sizeof piece - 1, true);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildWithWriteAt)->Arg(10000);

void BM_MapLookup(benchmark::State& state) {
  std::map<TString, TString> settings;
  // Keys run from setting_00 to setting_63, so the one looked up is present.
  for (int i = 0; i < 64; ++i) settings[TString::Format("setting_%02d", i)] = "1";
  const TString key("setting_42");
  for (auto _ : state) benchmark::DoNotOptimize(settings.find(key));
}
BENCHMARK(BM_MapLookup);

void BM_ReplaceAll(benchmark::State& state) {
  const TString text("a%sb%sc%sd%se%sf%sg%sh%s");
  for (auto _ : state) {
    // A fresh copy each pass, since replacing uses up the eight markers: 24 characters become 56.
    TString copy = text;
    copy.Replace("%s", "<text>", TString::kReplaceAll);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_ReplaceAll);

}  // namespace

ENGINE_BENCHMARK_MAIN();
