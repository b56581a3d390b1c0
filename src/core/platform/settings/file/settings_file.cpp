#include "core/platform/settings/file/settings_file.h"

#include "core/platform/log/log.h"
#include "core/platform/xml/xmlnode.h"

bool LoadSettingsFile(TSettingsStore& store, const char* name) {
  TXmlNode document;
  if (!document.LoadFile(name)) return false;
  const TXmlNode* settings = document.FindChild("settings");
  if (!settings) {
    // The file is there but is no settings file: the game runs on its
    // defaults, and says so.
    LogError("The settings file \"%s\" holds no <settings> element and is ignored", name);
    return false;
  }
  for (size_t i = 0; i < settings->GetChildCount(); ++i) {
    const TXmlNode* entry = settings->GetChild(i);
    store.SetConfig(entry->GetName(), entry->GetText());
  }
  return true;
}
