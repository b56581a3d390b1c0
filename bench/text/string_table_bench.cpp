// Loading string tables: a table as a spreadsheet exports it (1 MB), and a
// hostile file of 100,000 nested elements and no rows (700 KB), which the
// scan reads in one pass like any other text.
#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/settings/settings_store.h"
#include "core/render/text/string_table.h"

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
