#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/text/string.h"

class TSettingsStore;

// The game's table of localised texts: labels mapped to texts, ordered by
// label. Texts may hold %-escapes that Expand fills in: "%%" is one percent
// sign, "%n%" (n from 1) the n-th argument and "%name%" the stored text of
// another label, inserted as it stands.
//
// Files are spreadsheet exports in XML form, plain or "ZXML"-compressed. They
// are scanned rather than parsed: each "<Row" starts a row, each "<Data" a
// cell; a row's first cell is the label and its second the text.
class TStringTable {
 public:
  // An empty table. "stringtest" is read from `settings` on every expansion.
  explicit TStringTable(const TSettingsStore& settings);

  // Empties the table, then loads one file; the result of LoadFile.
  bool LoadAll(const TString& path);
  // Adds the rows of one file, a later text of a label replacing the earlier
  // one. False only when the file cannot be opened. A damaged row (one that
  // is not well-formed XML: markup in a text, a row cut short) is left out
  // and every other row kept; the file, line, column and the kind of damage
  // are reported on standard error and in the log (ReportContentError), the
  // first once named, the others logged; so is a file that gives no row.
  bool LoadFile(const TString& path);
  // Adds the rows of a text already in memory (plain or "ZXML"); answers
  // how many rows it read.
  size_t LoadText(const char* data, size_t size);

  // Reads the next cell of a row from `position`: the text between the ">"
  // after the next "<Data" and the "<" that follows, XML-unescaped. Returns
  // the position just after that "<", or none when there is no further cell
  // (the cell is then emptied when no "<Data" follows at all, and otherwise
  // left as it was: a cell at or past `rowEnd`, or one without ">" or "<").
  static std::optional<size_t> ReadRow(std::string_view text, std::optional<size_t> rowEnd,
                                       size_t position, TString& cell);

  // The text of `label` with its escapes expanded from `arguments` (`count`
  // of them), or "#####" when the label is missing or an escape cannot be
  // filled, with a log line the first time for that label. With "stringtest" on every byte other
  // than a blank comes back as "x".
  TString Expand(const TString& label, int count, const TString* arguments) const;
  // Expand with five arguments, empty when not needed.
  TString GetString(const TString& label, const TString& a1 = TString(),
                    const TString& a2 = TString(), const TString& a3 = TString(),
                    const TString& a4 = TString(), const TString& a5 = TString()) const;

  // The labels a movie's text variables are set from: every label beginning
  // with "FLASH_", or, when there is none, every label that the scan
  // "flash%2d_%2d" does not answer with 0.
  void GetFlashLabels(std::vector<TString>& labels) const;

  // Frees every entry (and forgets which labels were reported missing).
  void Clear() {
    mEntries.clear();
    mReportedMissing.clear();
  }

  // The stored text of a label, or null.
  const TString* Find(const TString& label) const;
  size_t Size() const { return mEntries.size(); }
  // Every label, in order.
  std::vector<TString> Labels() const;

 private:
  // Appends the expansion of one escape token; false when it cannot be filled.
  bool ExpandToken(std::string_view token, bool allDigits, int count, const TString* arguments,
                   TString& result) const;
  bool AppendArgument(const TString& argument, TString& result) const;
  // Whether a row, from its "<Row" to the next one's (none for the last), is
  // read.
  using RowFilter = std::function<bool(size_t row, std::optional<size_t> next)>;
  // Adds every row of the text that `keep` (when given) keeps; answers how
  // many.
  size_t ScanRows(std::string_view text, const RowFilter& keep = {});
  void LogMissingOnce(const TString& label) const;

  const TSettingsStore& mSettings;
  std::map<TString, TString> mEntries;
  mutable std::set<TString> mReportedMissing;
};
