#include "core/platform/settings/file/settings_file.h"

#include <string>
#include <string_view>

#include "core/platform/log/content_error.h"
#include "core/platform/xml/getcharfile.h"
#include "core/platform/xml/xml_check.h"
#include "core/platform/xml/xmlnode.h"
#include "core/platform/xml/zxml_block.h"

namespace {

// The file's name as a player knows it: without the file layer's "::".
TString ShownSettingsName(const char* name) {
  const std::string_view text(name);
  return TString(text.starts_with("::") ? name + 2 : name);
}

}  // namespace

bool LoadSettingsFile(TSettingsStore& store, const char* name) {
  TGetCharFile source(name);
  std::string bytes;
  if (!source.IsOpen() || !source.ReadWhole(bytes)) return false;
  std::string plain;
  std::string_view text = bytes;
  if (IsZxmlBlock(bytes.data(), bytes.size())) {
    if (!InflateZxmlBlock(bytes.data(), bytes.size(), plain)) {
      ReportContentError(ShownSettingsName(name), 0, 0,
                         "the compressed settings file is damaged; the game runs on its defaults");
      return false;
    }
    text = plain;
  }
  // A damaged file gives the settings that end before the damage; the rest
  // keep their defaults.
  const std::optional<XmlError> error = FindXmlError(text);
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
