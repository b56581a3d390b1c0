#include "core/platform/settings/file/settings_file.h"

#include <optional>
#include <string>
#include <string_view>

#include "base/text/utf16_text.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_located_document.h"

namespace {

// The file's name as a player knows it: without the file layer's "::".
TString ShownSettingsName(const char* name) {
  const std::string_view text(name);
  return TString(text.starts_with("::") ? name + 2 : name);
}

}  // namespace

bool LoadSettingsFile(TSettingsStore& store, const char* name) {
  const TString shown = ShownSettingsName(name);
  const XmlContent content =
      ReadXmlContentFile(name, XmlContentRules{.maxBytes = kMaxSettingsFileBytes});
  if (content.fault == XmlContentFault::kCannotOpen) {
    // A missing file (or a folder in its place) is the defaults' way; a
    // named pipe or a device is not opened (nobody may ever write the
    // pipe), and is said, as every other game file's is.
    if (const char* kind = SpecialFileKindOf(name))
      ReportContentError(shown, 0, 0,
                         TString::Format("the settings file is %s, not a file, and is not read; "
                                         "the game runs on its defaults",
                                         kind));
    return false;
  }
  if (content.fault == XmlContentFault::kTooLarge) {
    ReportContentError(shown, 0, 0,
                       TString::Format("the settings file%s is larger than %zu bytes and is not "
                                       "read; the game runs on its defaults",
                                       content.compressed ? "'s compressed text" : "",
                                       kMaxSettingsFileBytes));
    return false;
  }
  if (content.fault == XmlContentFault::kDamagedBlock) {
    ReportContentError(shown, 0, 0,
                       TString::Format("the compressed settings file is damaged (%s); the game "
                                       "runs on its defaults",
                                       content.damage.c_str()));
    return false;
  }
  if (content.utf16) {
    ReportContentError(shown, 0, 0,
                       TString((base::Utf16NotReadReason(*content.utf16, "settings file") +
                                "; the game runs on its defaults")
                                   .c_str()));
    return false;
  }
  // The settings are read as the reader reads them, whatever the text
  // holds: forms that well-formed XML would not allow (a bare value, a
  // mismatched end tag, Latin-1 text) and damage (a control byte, a file
  // cut inside a tag) are each said once as a warning with its place, and
  // every setting the reader finds is set.
  ContentErrorList report;
  TXmlLocatedDocument document;
  document.LoadText(content.text.data(), content.text.size());
  document.AddFaultsTo(report, shown);
  const TXmlNode* settings = document.Document().FindChild("settings");
  if (!settings) {
    // The file is there but is no settings file: the game runs on its
    // defaults, and says so.
    report.Add({shown, 0, 0, "the settings file holds no <settings> element and is ignored"});
    return false;
  }
  // An end tag of another name that closed <settings> (a comment holding
  // markup ends at its first ">", and the end tag of its markup is read as
  // the settings' end), with settings after it at the top of the document,
  // where none is read: named as an error at its place.
  if (const auto ended = document.EndedEarly(settings, "setting", "not set", "settings"))
    report.Add({shown, ended->at.line, ended->at.column, ended->reason});
  for (size_t i = 0; i < settings->GetChildCount(); ++i) {
    const TXmlNode* entry = settings->GetChild(i);
    // Comments and declarations are kept as nodes too; they set nothing.
    if (TXmlLocatedDocument::IsElement(entry)) store.SetConfig(entry->GetName(), entry->GetText());
  }
  return true;
}
