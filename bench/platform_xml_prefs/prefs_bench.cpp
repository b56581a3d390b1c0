#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/prefs/prefs.h"
#include "support/temp_folder.h"

namespace {

constexpr const char* kKey = "Fz8kQw3LmN0p";

// A user data folder of its own while the object lives, holding preferences
// of a few users with a few hundred keys each (not yet saved).
class PrefsFolder {
 public:
  explicit PrefsFolder(const std::function<TString(int key, int user)>& value) {
    ClearAssetIndex();
    SetDataFolders(mFolder.Path().c_str(), "", "");
    mPrefs = std::make_unique<TPrefs>(true, kKey, "bench");
    for (int user = -1; user < 4; ++user) {
      for (int key = 0; key < 200; ++key) mPrefs->SetPref(TString::Format("key%d", key), value(key, user), user, false);
    }
  }
  ~PrefsFolder() {
    mPrefs.reset();
    ClearAssetIndex();
    SetDataFolders("", "", "");
  }

  TPrefs& Prefs() { return *mPrefs; }
  // Lets the preferences object go; the folder stays.
  void ClosePrefs() { mPrefs.reset(); }

 private:
  test_support::TempFolder mFolder{"prefs_bench"};
  std::unique_ptr<TPrefs> mPrefs;
};

// The framework saves the whole store on every change: one set with saving
// on a store of a few users with a few hundred keys each.
void BM_PrefsSetAndSave(benchmark::State& state) {
  PrefsFolder folder([](int key, int user) { return TString::Format("value %d", key * user); });
  int n = 0;
  for (auto _ : state) folder.Prefs().SetIntPref("counter", n++, 0, true);
}
BENCHMARK(BM_PrefsSetAndSave)->Unit(benchmark::kMicrosecond);

void BM_PrefsLoad(benchmark::State& state) {
  PrefsFolder folder([](int, int) { return TString("some value"); });
  folder.Prefs().Save();
  folder.ClosePrefs();
  for (auto _ : state) {
    TPrefs prefs(false, kKey, "bench");
    benchmark::DoNotOptimize(prefs.GetUserCount());
  }
}
BENCHMARK(BM_PrefsLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
