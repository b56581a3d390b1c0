#include "core/platform/settings/file/settings_file.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/platform/log/content_error.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_located_document.h"

namespace {

// The file's name as a player knows it: without the file layer's "::".
TString ShownSettingsName(const char* name) {
  const std::string_view text(name);
  return TString(text.starts_with("::") ? name + 2 : name);
}

// Where the reading of the settings went astray, when it did: an end tag of
// another name closed <settings> (a comment holding markup ends at its
// first ">", and the end tag of its markup is read as the settings' end),
// and settings follow at the top of the document, where no setting is
// read. The end tag's place is named as an error, with the settings lost
// and the comment that ended early before it.
void ReportSettingsEndedEarly(const TXmlLocatedDocument& document, const TXmlNode* settings,
                              const TString& shown, ContentErrorList& report) {
  const std::optional<TXmlClose> close = document.CloseOf(settings);
  if (!close || close->endName == "settings") return;
  constexpr size_t kNamed = 4;
  std::string names;
  size_t lost = 0;
  bool after = false;
  const TXmlNode& top = document.Document();
  for (size_t i = 0; i < top.GetChildCount(); ++i) {
    const TXmlNode* node = top.GetChild(i);
    if (node == settings) after = true;
    if (!after || node == settings || !TXmlLocatedDocument::IsElement(node)) continue;
    if (lost < kNamed) names += std::string(names.empty() ? "" : ", ") + node->GetName().CStr();
    ++lost;
  }
  if (lost == 0) return;
  if (lost > kNamed) names += ", ...";
  TString reason = TString::Format(
      "</%s> ends <settings> here: the %zu setting%s after it (%s) %s not set",
      close->endName.CStr(), lost, lost == 1 ? "" : "s", names.c_str(), lost == 1 ? "is" : "are");
  for (const TXmlFault& departure : document.Departures()) {
    if (departure.kind != XmlDeparture::kCommentEnd || departure.offset > close->offset) continue;
    reason += TString::Format(
        "; the comment before it ends at the '>' at %d:%d, so that the markup it holds is read as "
        "settings",
        departure.at.line, departure.at.column);
    break;
  }
  report.Add({shown, close->at.line, close->at.column, reason});
}

}  // namespace

bool LoadSettingsFile(TSettingsStore& store, const char* name) {
  const TString shown = ShownSettingsName(name);
  const XmlContent content =
      ReadXmlContentFile(name, XmlContentRules{.maxBytes = kMaxSettingsFileBytes});
  if (content.fault == XmlContentFault::kCannotOpen) return false;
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
  ReportSettingsEndedEarly(document, settings, shown, report);
  for (size_t i = 0; i < settings->GetChildCount(); ++i) {
    const TXmlNode* entry = settings->GetChild(i);
    // Comments and declarations are kept as nodes too; they set nothing.
    if (TXmlLocatedDocument::IsElement(entry)) store.SetConfig(entry->GetName(), entry->GetText());
  }
  return true;
}
