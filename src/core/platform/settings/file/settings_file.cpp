#include "core/platform/settings/file/settings_file.h"

#include <optional>
#include <string_view>

#include "core/platform/log/content_error.h"
#include "core/platform/xml/xml_check.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xmlnode.h"

namespace {

// The file's name as a player knows it: without the file layer's "::".
TString ShownSettingsName(const char* name) {
  const std::string_view text(name);
  return TString(text.starts_with("::") ? name + 2 : name);
}

}  // namespace

bool LoadSettingsFile(TSettingsStore& store, const char* name) {
  const XmlContent content =
      ReadXmlContentFile(name, XmlContentRules{XmlRules::kForgiving, kMaxSettingsFileBytes});
  if (content.fault == XmlContentFault::kCannotOpen) return false;
  if (content.fault == XmlContentFault::kTooLarge) {
    ReportContentError(ShownSettingsName(name), 0, 0,
                       TString::Format("the settings file is larger than %zu bytes and is not "
                                       "read; the game runs on its defaults",
                                       kMaxSettingsFileBytes));
    return false;
  }
  if (content.fault == XmlContentFault::kDamagedBlock) {
    ReportContentError(ShownSettingsName(name), 0, 0,
                       TString::Format("the compressed settings file is damaged (%s); the game "
                                       "runs on its defaults",
                                       content.damage.c_str()));
    return false;
  }
  // A damaged file gives the settings that end before the damage; the rest
  // keep their defaults.
  std::string_view text = content.text;
  const std::optional<XmlError>& error = content.error;
  if (error) {
    ReportContentError(
        ShownSettingsName(name), error->line, error->column,
        TString(error->reason.c_str()) + "; the settings after it keep their defaults");
    text = text.substr(0, EndOfLastElementBefore(text, "", error->offset));
  }
  TXmlNode document;
  document.LoadString(text.data(), text.size());
  const TXmlNode* settings = document.FindChild("settings");
  if (!settings) {
    // The file is there but is no settings file: the game runs on its
    // defaults, and says so.
    if (!error)
      ReportContentError(ShownSettingsName(name), 0, 0,
                         "the settings file holds no <settings> element and is ignored");
    return false;
  }
  for (size_t i = 0; i < settings->GetChildCount(); ++i) {
    const TXmlNode* entry = settings->GetChild(i);
    store.SetConfig(entry->GetName(), entry->GetText());
  }
  return true;
}
