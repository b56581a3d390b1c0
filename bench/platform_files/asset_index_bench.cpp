// The asset index: building it at start-up from a large game folder, and
// resolving names and reading packed entries afterwards.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/file.h"
#include "host/os/folders.h"
#include "pack_writer.h"
#include "support/temp_folder.h"
#include "figures_reporter.h"

namespace {

constexpr int kLooseFiles = 10000;
constexpr int kPacks = 3;
constexpr int kEntriesPerPack = 2000;

// A game folder in a temporary folder, made once and removed at exit:
// "assets" with 10,000 loose files in 100 folders and three packs whose
// entries partly override each other. It becomes the current folder.
class GameFolder {
 public:
  static GameFolder& Get() {
    static GameFolder folder;
    return folder;
  }
  const std::vector<std::string>& Names() const { return mNames; }

 private:
  GameFolder() {
    namespace fs = std::filesystem;
    for (int i = 0; i < kLooseFiles; ++i) {
      const std::string name = "Folder" + std::to_string(i % 100) + "/File" + std::to_string(i) + ".png";
      fs::create_directories(fs::path(mRoot + "/assets/" + name).parent_path());
      std::ofstream(mRoot + "/assets/" + name) << name;
      mNames.push_back(name);
    }
    for (int p = 0; p < kPacks; ++p) {
      packmaker::PackWriter writer;
      for (int i = 0; i < kEntriesPerPack; ++i) {
        // Half of each pack's names are shared with the next pack.
        const std::string name = "packed/" + std::to_string(p * kEntriesPerPack / 2 + i) + ".dat";
        writer.AddData(name, std::string(4096, static_cast<char>('a' + p)));
        if (p == kPacks - 1) mNames.push_back(name);
      }
      writer.Write(mRoot + "/assets/pack" + std::to_string(p) + ".lvp");
    }
    host::os::SetCurrentFolder(mRoot);
  }
  test_support::TempFolder mFolder{"bench-files"};
  const std::string mRoot = mFolder.Path();
  std::vector<std::string> mNames;
};

void BM_BuildAssetIndex(benchmark::State& state) {
  GameFolder::Get();
  for (auto _ : state) {
    ClearAssetIndex();
    BuildAssetIndex();
    benchmark::DoNotOptimize(GetAssetIndex().Size());
  }
  state.counters["entries"] = static_cast<double>(GetAssetIndex().Size());
}
BENCHMARK(BM_BuildAssetIndex)->Unit(benchmark::kMillisecond);

// Resolving an indexed name, with indexes of growing size: the time per
// look-up stays flat.
void BM_ResolveIndexedName(benchmark::State& state) {
  ClearAssetIndex();
  std::vector<TString> names;
  for (int i = 0; i < state.range(0); ++i) {
    const TString name = TString::Format("scripts/folder%d/Script%d.lua", i % 97, i);
    GetAssetIndex().Set(NormaliseAssetName(name), TString::Format("assets/%s", name.CStr()));
    if (names.size() < 4096) names.push_back(name);
  }
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResolvePath(names[next], true));
    next = (next + 1) % names.size();
  }
  state.SetComplexityN(state.range(0));
  ClearAssetIndex();
}
BENCHMARK(BM_ResolveIndexedName)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::o1);

// Opening a packed entry and reading it whole: one system call (the bytes
// are read from the pack file, which may have changed since it was mapped)
// and one copy.
void BM_ReadPackedEntry(benchmark::State& state) {
  const std::vector<std::string>& names = GameFolder::Get().Names();
  ClearAssetIndex();
  BuildAssetIndex();
  const std::string name = names.back();
  char buffer[4096];
  for (auto _ : state) {
    TFile file;
    file.Open(name.c_str(), kFileReadBinary);
    benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeof buffer);
}
BENCHMARK(BM_ReadPackedEntry);

}  // namespace

ENGINE_BENCHMARK_MAIN();
