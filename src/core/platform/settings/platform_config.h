#pragma once

#include "core/platform/settings/settings_store.h"

// The settings operations as the platform offers them: static functions that
// work on the process-wide store with or without a platform object. The
// platform class derives from this, so its callers write
// TPlatform::GetConfig; code below the platform may use TPlatformConfig.
class TPlatformConfig {
 public:
  static TString GetConfig(const TString& key, const TString& defaultValue = TString()) {
    return TSettingsStore::Global().GetConfig(key, defaultValue);
  }
  static void SetConfig(const TString& key, const TString& value) {
    TSettingsStore::Global().SetConfig(key, value);
  }
  static bool IsEnabled(const TString& key) { return TSettingsStore::Global().IsEnabled(key); }
};
