#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/prefs/tprefs.h"

namespace {

// A temporary folder standing as the "user:" data folder while a benchmark
// runs; the file layer is reset and the folder removed when it goes.
class ScratchUserFolder {
 public:
  ScratchUserFolder() {
    if (mkdtemp(mPath) == nullptr) return;
    mMade = true;
    ClearAssetIndex();
    SetDataFolders(mPath, "", "");
  }
  ~ScratchUserFolder() {
    if (!mMade) return;
    ClearAssetIndex();
    SetDataFolders("", "", "");
    std::filesystem::remove_all(mPath);
  }
  ScratchUserFolder(const ScratchUserFolder&) = delete;
  ScratchUserFolder& operator=(const ScratchUserFolder&) = delete;
  bool Made() const { return mMade; }

 private:
  char mPath[24] = "/tmp/prefs_bench_XXXXXX";
  bool mMade = false;
};

// A store of a few users (the shared one and four players) with two hundred
// keys each, without saving; `value(user, key)` gives each value.
template <typename ValueFor>
void Fill(TPrefs& prefs, ValueFor value) {
  for (int user = -1; user < 4; ++user) {
    for (int key = 0; key < 200; ++key) {
      prefs.SetPref(TString::Format("key%d", key), value(user, key), user, false);
    }
  }
}

// The framework saves the whole store on every change: one set with saving
// on a store of a few users with a few hundred keys each.
void BM_PrefsSetAndSave(benchmark::State& state) {
  const ScratchUserFolder folder;
  if (!folder.Made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    TPrefs prefs(true, "Fz8kQw3LmN0p", "bench");
    Fill(prefs, [](int user, int key) { return TString::Format("value %d", key * user); });
    int n = 0;
    for (auto _ : state) prefs.SetIntPref("counter", n++, 0, true);
  }
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
  const ScratchUserFolder folder;
  if (!folder.Made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    TPrefs prefs(true, "Fz8kQw3LmN0p", "bench");
    Fill(prefs, [](int, int) { return TString("some value"); });
    prefs.Save();
  }
  for (auto _ : state) {
    TPrefs prefs(false, "Fz8kQw3LmN0p", "bench");
    benchmark::DoNotOptimize(prefs.GetUserCount());
  }
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
