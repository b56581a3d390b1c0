// Loading string tables: a table as a spreadsheet exports it (1 MB), and a
// hostile file of 100,000 nested elements and no rows (700 KB), which the
// scan reads in one pass like any other text. And expanding a long text
// (GetString of 100, 200 and 400 kB with escapes throughout), which must
// take time in proportion to its length; the summary line
//   GetString of a long text: 100 kB <ms> ms, 200 kB <ms> ms, 400 kB <ms> ms; time per byte at 400 kB against 100 kB <r> (aim: ...); against copying the text <r>
// gives the per-byte ratio (1 when linear; 4 when the cost grows with the
// square of the length) and the 400 kB expansion against building a string
// of its 400 kB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/platform/settings/settings_store.h"
#include "core/render/text/string_table.h"
#include "median.h"
#include "text_bench.h"

namespace {

std::string Table(size_t bytes) {
  std::string text = "<?xml version=\"1.0\"?><Workbook><Table>";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "<Row><Cell><Data ss:Type=\"String\">label_" + std::to_string(i) +
            "</Data></Cell><Cell><Data ss:Type=\"String\">Some text &amp; a few words " +
            std::to_string(i) + "</Data></Cell></Row>\n";
  }
  return text + "</Table></Workbook>";
}

std::string Row(const std::string& label, const std::string& text) {
  return "<Row><Cell><Data>" + label + "</Data></Cell><Cell><Data>" + text + "</Data></Cell></Row>";
}

// A table whose label "long" holds a text of about `bytes` with an argument,
// a label and a percent sign in every line.
std::string LongTextTable(size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "A line of the credits: %1% and %title%, 100%% sure.\n";
  return "<Workbook><Table>" + Row("title", "The Game") + Row("long", text) + "</Table></Workbook>";
}

// The median time of expanding the long text of a table of `bytes`, in ms.
double ExpandMs(size_t bytes) {
  TSettingsStore settings;
  TStringTable table(settings);
  const std::string file = LongTextTable(bytes);
  table.LoadText(file.data(), file.size());
  return bench::MedianTime(5, [&] { benchmark::DoNotOptimize(table.GetString("long", "the player")); });
}

void Load(benchmark::State& state, const std::string& text) {
  TSettingsStore settings;
  for (auto _ : state) {
    TStringTable table(settings);
    benchmark::DoNotOptimize(table.LoadText(text.data(), text.size()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_StringTableLoad(benchmark::State& state) { Load(state, Table(1 << 20)); }
BENCHMARK(BM_StringTableLoad);

void BM_StringTableLoadDeep(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<Table>";
  Load(state, text);
}
BENCHMARK(BM_StringTableLoadDeep);

}  // namespace

// Linear aim: the time per byte at 400 kB may be a little above that at
// 100 kB (caches), far below the 4 of a cost growing with the square.
void PrintExpansionFigures() {
  constexpr double kAim = 1.5;
  const double ms100 = ExpandMs(100000), ms200 = ExpandMs(200000), ms400 = ExpandMs(400000);
  const std::string text(400000, 'x');
  const double copyMs = bench::MedianTime(5, [&] {
    benchmark::DoNotOptimize(TString(text.data(), static_cast<int>(text.size())));
  });
  const double perByte = (ms400 / 4) / ms100;
  std::printf("GetString of a long text: 100 kB %.2f ms, 200 kB %.2f ms, 400 kB %.2f ms; time per byte at 400 kB "
              "against 100 kB %.2f (aim: at most %.1f, linear); against copying the text %.1f\n",
              ms100, ms200, ms400, perByte, kAim, ms400 / copyMs);
  if (perByte > kAim) std::printf("NOTE: GetString's time grows faster than the text\n");
}
