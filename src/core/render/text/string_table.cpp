#include "core/render/text/string_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/xml/xml_check.h"
#include "core/platform/xml/xml_content.h"
#include "core/platform/xml/xml_escape.h"

namespace {

constexpr std::string_view kRowStart = "<Row";
constexpr std::string_view kCellStart = "<Data";
constexpr const char* kMissingText = "#####";
// The damaged rows of one file named one by one; the rest are counted.
constexpr size_t kReportedRows = 10;
// The largest string-table file read: far above any real table, and a bound
// on what a damaged size could make the reader allocate. The text ends at its
// first zero byte, as a C string would.
constexpr XmlContentRules kContentRules{.maxBytes = 64u << 20, .endAtZero = true};

std::optional<size_t> FindFrom(std::string_view text, std::string_view what, size_t from) {
  const size_t at = text.find(what, from);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

}  // namespace

TStringTable::TStringTable(const TSettingsStore& settings) : mSettings(settings) {}

bool TStringTable::LoadAll(const TString& path) {
  Clear();
  return LoadFile(path);
}

bool TStringTable::LoadFile(const TString& path) {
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
  // Each row is checked on its own: a damaged row (markup in a text, a row
  // cut short) is left out and named with its place, once; every other row
  // is kept. What comes before the first row (the rows' enclosing elements)
  // is checked too; a file without rows is checked whole.
  const std::string_view text = content.text;
  const base::Utf8TextPlaces places(text);
  ContentErrorList report;
  size_t damagedRows = 0;
  const auto damaged = [&](const std::optional<XmlError>& error) {
    // A file of garbage may hold many: the first few are enough to say.
    if (error && ++damagedRows <= kReportedRows)
      report.Add({path, error->line, error->column, TString(error->reason.c_str())});
    return error.has_value();
  };
  const std::optional<size_t> first = FindFrom(text, kRowStart, 0);
  damaged(first ? FindXmlFragmentError(text, 0, *first, true, &places) : FindXmlError(text));
  const size_t rows = ScanRows(text, [&](size_t row, std::optional<size_t> next) {
    return !damaged(FindXmlFragmentError(text, row, next.value_or(text.size()), false, &places));
  });
  if (damagedRows > kReportedRows)
    report.Add(
        {path, 0, 0,
         TString::Format("%zu more damaged rows are left out", damagedRows - kReportedRows)});
  // A file that gives no row at all is damaged or not a string table: every
  // text of the game would show its label, so the player is told why.
  if (rows == 0 && report.Report() == 0 && content.fileSize > 0)
    ReportContentError(path, 0, 0,
                       "the string table holds no strings: it is damaged or not a string table");
  return true;
}

size_t TStringTable::LoadText(const char* data, size_t size) {
  const XmlContent content = ReadXmlContent(std::string_view(data, size), kContentRules);
  return content.fault == XmlContentFault::kNone ? ScanRows(content.text) : 0;
}

size_t TStringTable::ScanRows(std::string_view text, const RowFilter& keep) {
  size_t rows = 0;
  for (std::optional<size_t> row = FindFrom(text, kRowStart, 0), next; row; row = next) {
    next = FindFrom(text, kRowStart, *row + kRowStart.size());
    if (keep && !keep(*row, next)) continue;
    TString label;
    TString value;
    const std::optional<size_t> afterLabel = ReadRow(text, next, *row, label);
    if (afterLabel) {
      ReadRow(text, next, *afterLabel, value);
      mEntries[label] = value;
      ++rows;
    }
  }
  return rows;
}

std::optional<size_t> TStringTable::ReadRow(std::string_view text, std::optional<size_t> rowEnd,
                                            size_t position, TString& cell) {
  const std::optional<size_t> start = FindFrom(text, kCellStart, position);
  if (!start) {
    cell = "";
    return std::nullopt;
  }
  if (rowEnd && *start >= *rowEnd) return std::nullopt;
  const std::optional<size_t> open = FindFrom(text, ">", *start + kCellStart.size());
  if (!open) return std::nullopt;
  const std::optional<size_t> close = FindFrom(text, "<", *open + 1);
  if (!close) return std::nullopt;
  cell = TString(text.data() + *open + 1, static_cast<int>(*close - *open - 1));
  int length = static_cast<int>(cell.Length());
  XmlUnescape(cell, length);
  return *close + 1;
}

void TStringTable::LogMissingOnce(const TString& label) const {
  // A text drawn every frame asks every frame: one line per label is enough.
  if (!mReportedMissing.insert(label).second) return;
  Log("##### : Missing string for label '%s'", label.CStr());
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

bool TStringTable::AppendArgument(const TString& argument, TString& result) const {
  const std::string_view value(argument.CStr(), argument.Length());
  if (value.empty() || value.front() != '%') {
    result += argument;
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
    result += *text;
    return true;
  }
  return false;
}

bool TStringTable::ExpandToken(std::string_view token, bool allDigits, int count,
                               const TString* arguments, TString& result) const {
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
  result += *text;
  return true;
}

TString TStringTable::Expand(const TString& label, int count, const TString* arguments) const {
  const TString* stored = Find(label);
  if (!stored) {
    LogMissingOnce(label);
    return kMissingText;
  }
  const std::string_view text(stored->CStr(), stored->Length());
  TString result("");
  bool failed = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      result += text[i++];
      continue;
    }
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
    LogMissingOnce(label);
    return kMissingText;
  }
  if (mSettings.IsEnabled(kSettingStringTest)) {
    TString masked("");
    for (unsigned k = 0; k < result.Length(); ++k) {
      masked += result.CharAt(k) == ' ' ? ' ' : 'x';
    }
    return masked;
  }
  return result;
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
