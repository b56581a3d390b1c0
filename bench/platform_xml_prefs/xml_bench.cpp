#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/xml/xmlnode.h"
#include "support/zxml_block_builder.h"
#include "figures_reporter.h"

namespace {

// A string table as a spreadsheet exports it: one row per label.
std::string StringTable(size_t bytes) {
  std::string text = "<?xml version=\"1.0\"?><Workbook><Table>";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "<Row><Cell><Data ss:Type=\"String\">label_" + std::to_string(i) +
            "</Data></Cell><Cell><Data ss:Type=\"String\">Some text &amp; a few words " +
            std::to_string(i) + "</Data></Cell></Row>\n";
  }
  return text + "</Table></Workbook>";
}

void BM_XmlParse(benchmark::State& state) {
  const std::string text = StringTable(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    TXmlNode document;
    document.LoadString(text.data(), text.size());
    benchmark::DoNotOptimize(document.GetChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParse)->Arg(64 << 10)->Arg(1 << 20);

void BM_XmlWrite(benchmark::State& state) {
  const std::string text = StringTable(1 << 20);
  TXmlNode document;
  document.LoadString(text.data(), text.size());
  for (auto _ : state) {
    const TString out = document.ToString();
    benchmark::DoNotOptimize(out.CStr());
  }
}
BENCHMARK(BM_XmlWrite);

// A hostile document: 100,000 elements each inside the one before (700 KB).
// Reading stops at the deepest level read, so the cost is that of the bytes.
void BM_XmlParseDeep(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<level>";
  for (auto _ : state) {
    TXmlNode document;
    document.LoadString(text.data(), text.size());
    benchmark::DoNotOptimize(document.GetChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParseDeep);

// A tree 30,000 elements deep, built in memory, written out: the indentation
// stops growing, so the text grows with the elements.
void BM_XmlWriteDeep(benchmark::State& state) {
  TXmlNode root("n");
  TXmlNode* node = &root;
  for (int i = 0; i < 30000; ++i) node = node->AddChild("n");
  for (auto _ : state) {
    const TString out = root.ToString();
    benchmark::DoNotOptimize(out.CStr());
  }
}
BENCHMARK(BM_XmlWriteDeep)->Unit(benchmark::kMillisecond);

void BM_ZxmlInflateAndParse(benchmark::State& state) {
  const std::string text = StringTable(1 << 20);
  const std::string block = test_support::ZxmlOf(text);
  for (auto _ : state) {
    TXmlNode document;
    document.LoadZxml(block.data(), block.size());
    benchmark::DoNotOptimize(document.GetChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ZxmlInflateAndParse);

}  // namespace

ENGINE_BENCHMARK_MAIN();
