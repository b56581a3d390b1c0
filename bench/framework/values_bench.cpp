// The value store's hot paths: reading and writing a value by its dotted
// name (aim: under 200 ns each), and writing the preferences of a user who
// keeps 1,000 values.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/platform/files/data_folders.h"
#include "core/platform/prefs/prefs.h"
#include "framework/core/values/value_manager.h"
#include "figures_reporter.h"

namespace {

// A store with 1,000 numbers in ten groups of three levels.
struct ValueWorld {
  ValueWorld() : store(nullptr, nullptr, nullptr) {
    for (int i = 0; i < 1000; ++i) {
      store.SetNumber(TString::Format("game.level%d.score%d", i % 10, i), static_cast<float>(i), false);
    }
  }
  VValueManager store;
};

// One iteration reads one value by its path.
void BM_ReadValueByPath(benchmark::State& state) {
  ValueWorld world;
  const TString path("game.level7.score507");
  for (auto _ : state) benchmark::DoNotOptimize(world.store.GetReal(path, 0, true));
  state.SetLabel("aim: under 200 ns");
}
BENCHMARK(BM_ReadValueByPath);

// One iteration writes one existing value by its path.
void BM_WriteValueByPath(benchmark::State& state) {
  ValueWorld world;
  const TString path("game.level7.score507");
  float next = 0;
  for (auto _ : state) world.store.SetNumber(path, next += 1, false);
  state.SetLabel("aim: under 200 ns");
}
BENCHMARK(BM_WriteValueByPath);

// One iteration writes the whole preferences file of a user with 1,000
// saved values (the write every saving value triggers).
void BM_SavePreferencesOfAUserWith1000Values(benchmark::State& state) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "values-bench";
  std::filesystem::create_directories(folder);
  SetDataFolders(folder.c_str(), folder.c_str(), "");
  {
    TPrefs prefs(true, "bench key", "bench");
    prefs.SetPref("app_username", "player", 0, false);
    for (int i = 0; i < 1000; ++i) {
      prefs.SetPref(TString::Format("VALUE_game.level%d.score%d", i % 10, i), TString::Format("%f", i * 1.5), 0, false);
    }
    for (auto _ : state) benchmark::DoNotOptimize(prefs.Save());
  }
  std::filesystem::remove_all(folder);
  SetDataFolders("", "", "");
}
BENCHMARK(BM_SavePreferencesOfAUserWith1000Values)->Unit(benchmark::kMillisecond);

}  // namespace

ENGINE_BENCHMARK_MAIN();
