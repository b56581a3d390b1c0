#include "game/game_defaults.h"

#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/platform_config.h"

namespace {
// The key of the preferences cipher: a file written with one key cannot be
// read with another, so it never changes.
constexpr const char* kEncryptionKey = "quorvelnTWKA";
}  // namespace

void SetGameDefaults() {
  struct Default {
    const char* key;
    const char* value;
  };
  static constexpr Default kDefaults[] = {
      {kSettingPublisher, "Brassock"},       {kSettingGameName, "Qev"},
      {kSettingEncryptionKey, kEncryptionKey}, {kSettingBrokenIndexedVerts, "1"},
      {kSettingVSync, "0"},                  {kSettingOverlayMouse, "1"},
      {kSettingAutoMergeMask, "1"},          {kSettingLuaTraceback, "1"},
  };
  for (const Default& entry : kDefaults) TPlatformConfig::SetConfig(entry.key, entry.value);
}
