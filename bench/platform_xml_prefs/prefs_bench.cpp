#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/files/asset_index.h"
#include "core/platform/prefs/tprefs.h"
#include "support/temp_folder.h"

namespace {

// The framework saves the whole store on every change: one set with saving
// on a store of a few users with a few hundred keys each.
void BM_PrefsSetAndSave(benchmark::State& state) {
  const test_support::TempFolder folder("prefs_bench");
  ClearAssetIndex();
  SetDataFolders(folder.Path().c_str(), "", "");
  {
    TPrefs prefs(true, "Fz8kQw3LmN0p", "bench");
    for (int user = -1; user < 4; ++user) {
      for (int key = 0; key < 200; ++key) {
        prefs.SetPref(TString::Format("key%d", key), TString::Format("value %d", key * user), user,
                      false);
      }
    }
    int n = 0;
    for (auto _ : state) prefs.SetIntPref("counter", n++, 0, true);
  }
  ClearAssetIndex();
  SetDataFolders("", "", "");
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
  const test_support::TempFolder folder("prefs_bench");
  ClearAssetIndex();
  SetDataFolders(folder.Path().c_str(), "", "");
  {
    TPrefs prefs(true, "Fz8kQw3LmN0p", "bench");
    for (int user = -1; user < 4; ++user) {
      for (int key = 0; key < 200; ++key) {
        prefs.SetPref(TString::Format("key%d", key), "some value", user, false);
      }
    }
    prefs.Save();
  }
  for (auto _ : state) {
    TPrefs prefs(false, "Fz8kQw3LmN0p", "bench");
    benchmark::DoNotOptimize(prefs.GetUserCount());
  }
  ClearAssetIndex();
  SetDataFolders("", "", "");
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
