/*
 * Gives each test the platform's process-wide state at its defaults, a temporary folder as the
 * current one and a log inside it, and undoes these afterwards.
 */
#include "support/platform_test.h"

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/platform_time.h"
#include "host/os/folders.h"
#include "host/os/process_exit.h"

namespace test_support {

void ResetPlatformState() {
  TSettingsStore& settings = TSettingsStore::Global();
  settings.Clear();
  settings.SetEffects(nullptr);
  settings.SetComputerIdSource({});
  ClearAssetIndex();
  LoadAssetManifest("-*");
  SetDataFolders("", "", "");
  SetPreviewEdition(false);
  SetBuiltInAssetRegistrar(nullptr);
  SetLogFile(nullptr);
  ForgetContentErrors();
  SetPlatformTimeSource({});
  TAssetManager::SetInstance(nullptr);
  host::os::SetExitHook({});
}

void PlatformTest::SetUp() {
  // Read before the change below, since TearDown returns to it.
  mOldFolder = host::os::CurrentFolder();
  ASSERT_TRUE(host::os::SetCurrentFolder(mRoot));
  ResetPlatformState();
  // Comes after the reset, which sets the log file to null and would undo this.
  SetLogFile(Path("log").c_str());
}

void PlatformTest::TearDown() {
  ResetPlatformState();
  host::os::SetCurrentFolder(mOldFolder);
}

}  // namespace test_support
