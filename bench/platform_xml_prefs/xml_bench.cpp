#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/xml/xml_located_document.h"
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

// A level of 30,000 goals (about 1 MB), one element a line or all on one
// line as exporters write XML.
std::string Goals(bool oneLine) {
  std::string text = "<level><boardname>b</boardname>";
  for (int i = 0; i < 30000; ++i) {
    if (!oneLine) text += "\n";
    text += "<goal object=\"piece_" + std::to_string(i) + "\" amount=\"4\" mastery=\"2\"/>";
  }
  return text + "</level>";
}

// Reading a document with the place of every element, as the content
// readers ask for them (levels, sound pools, settings): a file on one line
// costs what it costs on many lines.
void BM_XmlLocatedDocument(benchmark::State& state) {
  const std::string text = Goals(state.range(0) != 0);
  for (auto _ : state) {
    TXmlLocatedDocument document;
    document.LoadText(text.data(), text.size());
    const TXmlNode* root = document.Root();
    int columns = 0;
    for (size_t i = 0; i < root->GetChildCount(); ++i)
      columns += document.PositionOf(root->GetChild(i)).column;
    benchmark::DoNotOptimize(columns);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlLocatedDocument)->ArgName("one_line")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
