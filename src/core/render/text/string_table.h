#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/text/string.h"

class TSettingsStore;
class TStringTableScan;

// The game's table of localised texts: labels mapped to texts, ordered by
// label. Texts may hold %-escapes that Expand fills in: "%%" is one percent
// sign, "%n%" (n from 1) the n-th argument and "%name%" the stored text of
// another label, inserted as it stands.
//
// Files are spreadsheet exports in XML form, plain or "ZXML"-compressed. They
// are scanned rather than parsed (TStringTableScan): each "<Row" starts a
// row, each "<Data" a cell; a row's first cell is the label and its second
// the text; rows in comments are read like the others.
class TStringTable {
 public:
  // An empty table. "stringtest" is read from `settings` on every expansion.
  explicit TStringTable(const TSettingsStore& settings);

  // Empties the table, then loads one file; the result of LoadFile. The
  // file is the game's whole table: one that cannot be opened is named
  // once (every text would show "#####").
  bool LoadAll(const TString& path);
  // Adds the rows of one file, a later text of a label replacing the earlier
  // one. False only when the file cannot be opened, or is a named pipe or a
  // device (not opened: it could hold the game for ever; named once). A row whose label or
  // text is not closed is left out and every other row kept; that, a text
  // cut at markup and a row read inside a comment, is said as a warning
  // with its file, line and column (ReportContentError: the first on
  // standard error and in the log, the others in the log); a file that
  // gives no row is said as an error. A table declared ISO-8859-1 or
  // windows-1252 (<?xml ... encoding="ISO-8859-1"?>) is read as every XML
  // reader reads such text (xml_encoding.h): turned into UTF-8, or, when its
  // whole text is UTF-8 all the same, read as UTF-8 and its declaration
  // named once. A table saved as UTF-16 gives no row, and is named so.
  bool LoadFile(const TString& path);
  // Adds the rows of a text already in memory (plain or "ZXML"), read in
  // its declared encoding as LoadFile reads it; answers how many rows it
  // read.
  size_t LoadText(const char* data, size_t size);

  // Reads the next cell of a row from `position`: the text between the ">"
  // after the next "<Data" and the "<" that follows, XML-unescaped, all in
  // the row (the "<" of the next row's "<Row" ends it too). Returns the
  // position just after that "<", or none when there is no further cell in
  // the row (the cell is then emptied for the last row, `rowEnd` none, and
  // left as it was otherwise) or it has no ">" or "<" (left as it was).
  static std::optional<size_t> ReadRow(std::string_view text, std::optional<size_t> rowEnd,
                                       size_t position, TString& cell);

  // The text of `label` with its escapes expanded from `arguments` (`count`
  // of them), or "#####" when the label is missing or an escape cannot be
  // filled, said the first time for that label: a log line, and, unless the
  // table holds no label at all, a line on standard error naming the
  // table's file (LoadAll's). The record of the labels said is bounded (1
  // MiB): past it, labels missing from then on are not said, which is said
  // once. With "stringtest" on every byte other than a blank comes back as
  // "x".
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
    mReportedMissingBytes = 0;
    mMissingRecordFull = false;
  }

  // The stored text of a label, or null.
  const TString* Find(const TString& label) const;
  size_t Size() const { return mEntries.size(); }
  // Every label, in order.
  std::vector<TString> Labels() const;

 private:
  // Appends the expansion of one escape token; false when it cannot be filled.
  bool ExpandToken(std::string_view token, bool allDigits, int count, const TString* arguments,
                   std::string& result) const;
  bool AppendArgument(const TString& argument, std::string& result) const;
  // Adds every row the scan reads; answers how many.
  size_t Store(TStringTableScan& scan);
  // Says once per label that it shows "#####": `stored` tells a label
  // whose text has an escape that cannot be filled from a missing one.
  void LogMissingOnce(const TString& label, bool stored) const;
  // Names a file that is a named pipe or a device, not to be opened, and
  // answers true for one; `consequence` ends the words.
  static bool RefusedUnread(const TString& path, const char* consequence);

  const TSettingsStore& mSettings;
  // The file LoadAll read the table from, which a missing label is named
  // with.
  TString mPath;
  std::map<TString, TString> mEntries;
  // The labels said missing (each kept by LogMissingOnce's key), what that
  // record holds in bytes, bounded, and whether it was found full.
  mutable std::set<std::string> mReportedMissing;
  mutable size_t mReportedMissingBytes = 0;
  mutable bool mMissingRecordFull = false;
};
