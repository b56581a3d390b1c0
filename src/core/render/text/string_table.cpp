#include "core/render/text/string_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "base/text/utf.h"
#include "base/text/utf16_text.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_encoding.h"
#include "core/render/text/string_table_scan.h"

namespace {

constexpr const char* kMissingText = "#####";
// The largest string-table file read: far above any real table, and a bound
// on what a damaged size could make the reader allocate. The text ends at its
// first zero byte, as a C string would.
constexpr XmlContentRules kContentRules{.maxBytes = 64u << 20, .endAtZero = true};

// The text of a table as it is read. Under a declaration of a single-byte
// encoding (ISO-8859-1, windows-1252) it is turned into UTF-8 after the
// declaration, as the XML reader turns such text, unless the whole text is
// UTF-8 all the same, which is read as it is and its declaration named.
// What that meets is added to `report`, when given, each kind once, named.
std::string TextAsRead(std::string text, const TString& path, ContentErrorList* report) {
  const XmlDeclaration declaration = FindXmlDeclaration(text);
  if (declaration.encoding == XmlByteEncoding::kUtf8) return text;
  const auto warn = [&](size_t offset, size_t singleBytesFrom, const std::string& reason) {
    if (report == nullptr) return;
    const base::TextPlace place = base::Utf8TextPlaces(text, singleBytesFrom).At(offset);
    report->AddNamed(
        {path, place.line, place.column, TString(reason.c_str()), ContentSeverity::kWarning});
  };
  if (XmlTextIsUtf8(text)) {
    warn(declaration.at, std::string_view::npos, XmlUtf8DeclaredReason(declaration.encoding));
    return text;
  }
  std::string rest = text.substr(declaration.end);
  if (const size_t sequence = XmlFirstUtf8Sequence(rest); sequence != std::string::npos)
    warn(declaration.end + sequence, declaration.end,
         XmlUtf8ReadAsDeclaredReason(declaration.encoding));
  if (declaration.encoding == XmlByteEncoding::kWindows1252)
    for (size_t i = 0; i < rest.size(); ++i)
      if (XmlUndefinedIn1252(static_cast<unsigned char>(rest[i]))) {
        warn(declaration.end + i, declaration.end,
             XmlUndefinedIn1252Reason(static_cast<unsigned char>(rest[i])));
        break;
      }
  XmlSingleBytesToUtf8(rest, declaration.encoding);
  text.resize(declaration.end);
  return text + rest;
}

}  // namespace

TStringTable::TStringTable(const TSettingsStore& settings) : mSettings(settings) {}

bool TStringTable::LoadAll(const TString& path) {
  Clear();
  mPath = path;
  if (RefusedUnread(path, ": the game's texts show as \"#####\"")) return false;
  if (LoadFile(path)) return true;
  ReportContentError(path, 0, 0,
                     WhyNotFound(path) == EISDIR
                         ? "the string table is a folder, not a file, and is not read: the game's "
                           "texts show as \"#####\""
                         : "the string table cannot be opened: the game's texts show as \"#####\"");
  return false;
}

bool TStringTable::RefusedUnread(const TString& path, const char* consequence) {
  const char* kind = SpecialFileKindOf(path);
  if (kind == nullptr) return false;
  ReportContentError(path, 0, 0,
                     TString::Format("the string table is %s, not a file, and is not read%s", kind,
                                     consequence));
  return true;
}

bool TStringTable::LoadFile(const TString& path) {
  if (RefusedUnread(path, "")) return false;
  const XmlContent content = ReadXmlContentFile(path, kContentRules);
  switch (content.fault) {
    case XmlContentFault::kNone:
      break;
    case XmlContentFault::kCannotOpen:
      return false;
    case XmlContentFault::kTooLarge:
      ReportContentError(path, 0, 0,
                         TString::Format("the string table is too large to read (%zu bytes)",
                                         content.fileSize));
      return true;
    case XmlContentFault::kDamagedBlock:
      ReportContentError(path, 0, 0,
                         TString::Format("the compressed string table is damaged (%s) and gives no "
                                         "strings",
                                         content.damage.c_str()));
      return true;
  }
  if (content.utf16) {
    ReportContentError(path, 0, 0,
                       TString(base::Utf16NotReadReason(*content.utf16, "string table").c_str()));
    return true;
  }
  // The rows are read as the scan finds them, in one pass; what it cannot
  // read whole (a row left out) or reads in a way its author may not have
  // meant (a text cut at markup) is said with its place, as a warning.
  ContentErrorList report;
  const std::string text = TextAsRead(content.text, path, &report);
  TStringTableScan scan(text);
  const size_t rows = Store(scan);
  if (!scan.Faults().empty()) {
    const base::Utf8TextPlaces places(text);
    for (const TStringTableScan::Fault& fault : scan.Faults()) {
      const base::TextPlace place = places.At(fault.offset);
      report.Add({path, place.line, place.column, TString(fault.reason.c_str()),
                  ContentSeverity::kWarning});
    }
  }
  // A file that gives no row at all is empty, damaged or not a string
  // table: no author means one, and every text of the game would show
  // "#####", so the player is told why.
  if (rows == 0 && content.fileSize == 0) {
    report.Add({path, 0, 0, "the string table is empty: it holds no strings"});
  } else if (rows == 0) {
    report.Add({path, 0, 0,
                "the string table holds no strings: it is damaged or not a string table"});
  } else if (scan.MoreFaults() > 0) {
    report.Add({path, 0, 0, TString::Format("and %zu more such places", scan.MoreFaults()),
                ContentSeverity::kWarning});
  }
  return true;
}

size_t TStringTable::LoadText(const char* data, size_t size) {
  const XmlContent content = ReadXmlContent(std::string_view(data, size), kContentRules);
  if (content.fault != XmlContentFault::kNone || content.utf16) return 0;
  const std::string text = TextAsRead(content.text, TString(), nullptr);
  TStringTableScan scan(text);
  return Store(scan);
}

size_t TStringTable::Store(TStringTableScan& scan) {
  return scan.ReadRows(
      [this](const TString& label, const TString& text) { mEntries[label] = text; });
}

std::optional<size_t> TStringTable::ReadRow(std::string_view text, std::optional<size_t> rowEnd,
                                            size_t position, TString& cell) {
  return TStringTableScan(text).ReadCell(rowEnd, position, cell);
}

namespace {

// What is kept of a label said missing: the label, or for a long one (a
// script may make labels of any length) its beginning and a hash of the
// whole.
std::string MissingLabelKey(const TString& label) {
  constexpr size_t kKeptBytes = 160;
  const std::string_view text(label.CStr(), label.Length());
  if (text.size() <= kKeptBytes) return std::string(text);
  std::string key(text.substr(0, kKeptBytes));
  key += '#';
  key += std::to_string(std::hash<std::string_view>{}(text));
  return key;
}

// The most the record of the labels said missing holds, and what each costs
// beside its key (the record's node): a script that asks for new labels
// without end (a counter in each) keeps no more than that.
constexpr size_t kMaxMissingRecordBytes = size_t{1} << 20;
constexpr size_t kMissingKeyOverhead = 64;

}  // namespace

void TStringTable::LogMissingOnce(const TString& label, bool stored) const {
  // A text drawn every frame asks every frame: one line per label is enough.
  std::string key = MissingLabelKey(label);
  if (mReportedMissing.count(key) != 0) return;
  const size_t cost = key.size() + kMissingKeyOverhead;
  if (mReportedMissingBytes + cost > kMaxMissingRecordBytes) {
    // The labels from here on are not said: each would be said again every
    // time it is asked for. That is said once.
    if (!mMissingRecordFull)
      LogError("%s: so many labels are missing that the record of them is full (%zu KiB): the "
               "labels missing from now on are not named; their texts show as \"%s\"",
               mPath.IsEmpty() ? "the string table" : mPath.CStr(), kMaxMissingRecordBytes >> 10,
               kMissingText);
    mMissingRecordFull = true;
    return;
  }
  mReportedMissing.insert(std::move(key));
  mReportedMissingBytes += cost;
  // The line begins with a blank: readers of the log match it as it stands.
  Log(" ##### : Missing string for label '%s'", label.CStr());
  // Standard error says it too, where the author looks, in words of its
  // own and with the table's file; a label of a script's making may be
  // long, and is shown by its beginning. A table that holds no label at
  // all was named as it was read (every text shows "#####"): a line for
  // each label would only repeat that.
  if (mEntries.empty()) return;
  constexpr size_t kShownBytes = 200;
  std::string_view shown(label.CStr(), label.Length());
  const bool cut = shown.size() > kShownBytes;
  if (cut) {
    size_t end = kShownBytes;
    while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
    shown = shown.substr(0, end);
  }
  const TString quoted =
      "'" + TString(shown.data(), static_cast<int>(shown.size())) + (cut ? "...'" : "'");
  ContentError fault;
  fault.file = mPath;
  fault.subject = label;
  fault.reason =
      stored ? TString::Format("the text of the label %s holds an escape that cannot be filled: "
                               "it shows as \"%s\"",
                               quoted.CStr(), kMissingText)
             : TString::Format("the string table has no label %s: its text shows as \"%s\"",
                               quoted.CStr(), kMissingText);
  ReportContentError(fault, ContentErrorOutput::kStandardErrorOnly);
}

const TString* TStringTable::Find(const TString& label) const {
  const auto found = mEntries.find(label);
  return found == mEntries.end() ? nullptr : &found->second;
}

std::vector<TString> TStringTable::Labels() const {
  std::vector<TString> labels;
  labels.reserve(mEntries.size());
  for (const auto& entry : mEntries) labels.push_back(entry.first);
  return labels;
}

bool TStringTable::AppendArgument(const TString& argument, std::string& result) const {
  const std::string_view value(argument.CStr(), argument.Length());
  if (value.empty() || value.front() != '%') {
    result += value;
    return true;
  }
  if (value == "%%") {
    result += '%';
    return true;
  }
  if (value.size() >= 2 && value.back() == '%') {
    const TString* text =
        Find(TString(value.data() + 1, static_cast<int>(value.size() - 2)));
    if (!text) return false;
    result.append(text->CStr(), text->Length());
    return true;
  }
  return false;
}

bool TStringTable::ExpandToken(std::string_view token, bool allDigits, int count,
                               const TString* arguments, std::string& result) const {
  if (token.empty()) {
    result += '%';
    return true;
  }
  if (allDigits) {
    // Any number above the count fails, so reading stops once it is exceeded.
    long n = 0;
    for (char c : token) {
      n = n * 10 + (c - '0');
      if (n > count) return false;
    }
    if (n < 1) return false;
    return AppendArgument(arguments[n - 1], result);
  }
  const TString* text = Find(TString(token.data(), static_cast<int>(token.size())));
  if (!text) return false;
  result.append(text->CStr(), text->Length());
  return true;
}

TString TStringTable::Expand(const TString& label, int count, const TString* arguments) const {
  const TString* stored = Find(label);
  if (!stored) {
    LogMissingOnce(label, false);
    return kMissingText;
  }
  const std::string_view text(stored->CStr(), stored->Length());
  // Built in a growing buffer and copied into a string once: the engine's
  // string counts its length on every append, which would make a long text
  // cost the square of its length.
  std::string result;
  result.reserve(text.size());
  bool failed = false;
  size_t i = 0;
  while (i < text.size()) {
    const size_t percent = text.find('%', i);
    if (percent == std::string_view::npos) {
      result += text.substr(i);
      break;
    }
    result += text.substr(i, percent - i);
    i = percent;
    const size_t close = text.find('%', i + 1);
    const bool matched = close != std::string_view::npos;
    const size_t tokenEnd = matched ? close : text.size();
    const std::string_view token = text.substr(i + 1, tokenEnd - i - 1);
    bool allDigits = true;
    for (char c : token) allDigits = allDigits && c >= '0' && c <= '9';
    if (!matched) {
      Log("Non-matched percent (%%) escape found in string %s, '%s'", label.CStr(),
          stored->CStr());
    }
    if (!ExpandToken(token, allDigits, count, arguments, result)) failed = true;
    // An unclosed escape goes on with the byte after its "%", so the rest of
    // the text is also copied as it stands.
    i = matched ? close + 1 : i + 1;
  }
  if (failed) {
    LogMissingOnce(label, true);
    return kMissingText;
  }
  if (mSettings.IsEnabled(kSettingStringTest)) {
    for (char& c : result) c = c == ' ' ? ' ' : 'x';
  }
  return TString(result.data(), static_cast<int>(result.size()));
}

TString TStringTable::GetString(const TString& label, const TString& a1, const TString& a2,
                                const TString& a3, const TString& a4, const TString& a5) const {
  const TString arguments[5] = {a1, a2, a3, a4, a5};
  return Expand(label, 5, arguments);
}

void TStringTable::GetFlashLabels(std::vector<TString>& labels) const {
  bool anyFlash = false;
  for (const auto& [label, text] : mEntries) {
    if (std::strncmp(label.CStr(), "FLASH_", 6) == 0) {
      labels.push_back(label);
      anyFlash = true;
    }
  }
  if (anyFlash) return;
  for (const auto& [label, text] : mEntries) {
    int first = 0;
    int second = 0;
    if (std::sscanf(label.CStr(), "flash%2d_%2d", &first, &second) != 0) {
      labels.push_back(label);
    }
  }
}
