#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/text/string.h"

// One way for every reader of game content (scripts, scene files, string
// tables, settings, particle scripts, dialogs, level files, zone files,
// sound pools, ...) to say why a file could not be read:
// "<file>:<line>:<column>: <reason>" goes to the log and to standard error
// (LogError), the line and column left out where they are 0. Each fault is
// written once per run: its file, its place and its reason with the numbers
// left out tell it from another, so that a reader called every frame over
// the same damaged file, or a script failing at one line (or with no place)
// with a new count in its text each frame, does not repeat it, while a
// second fault, at the same place or with no place at all, is written too.
// An error of a known file without a line is the file's own fault, written
// once whatever is said of it. A warning is told apart from an error. What
// is kept of the faults written is bounded (kMaxReportedBytes in the
// source): past it, faults go to the log alone, counted, which is said once.

// How bad a fault is: an error costs the player something of the file (the
// file, or a part of it, is not taken); a warning is text the reader takes
// as its author meant, in a form the author should mend.
enum class ContentSeverity { kError, kWarning };

// A fault of a content file: where it is (line and column from 1; 0 where
// the reader cannot tell) and the reader's own reason. Empty while nothing
// is wrong.
struct ContentError {
  TString file;
  int line = 0;
  int column = 0;
  TString reason;
  ContentSeverity severity = ContentSeverity::kError;
  // What the fault is about, where one file has many faults of one kind
  // that its reason, numbers left out, would not tell apart (the labels a
  // string table lacks: "level1" and "level2"): faults of different
  // subjects are different faults, each written once. Empty for most.
  TString subject{};

  bool IsSet() const { return !reason.IsEmpty(); }
  // Sets line and column from a byte offset into the file's text as every
  // report counts them (base::PlaceInUtf8Text: columns count characters, a
  // byte-order mark takes none).
  void SetPlace(std::string_view text, size_t offset);
  // "file:line:column: reason", leaving out what is not known; a warning's
  // reason begins "warning: ".
  TString Describe() const;
};

// Where a report goes: named (standard error and the log), the log alone,
// for the faults of a file that come after the one named, or standard error
// alone, for a reader whose log line says the fault in words of its own
// (each time it meets it); the last is named as the first is, once.
enum class ContentErrorOutput { kNamed, kLogOnly, kStandardErrorOnly };

// Reports an error of `file` at `line` and `column` (counted from 1; 0 for
// unknown). Answers whether the report was written (false for a repeat of
// the fault).
bool ReportContentError(const TString& file, int line, int column, const TString& reason);
bool ReportContentError(const ContentError& error,
                        ContentErrorOutput output = ContentErrorOutput::kNamed);
// Reports a file refused unread for its size: "<file>: the <what> is larger
// than <maxBytes> bytes and is not read".
bool ReportFileTooLarge(const TString& file, const char* what, std::size_t maxBytes);

// The file a Lua chunk name stands for, as a report names it: a script
// file run under its path, which the language shows as [string "<path>"],
// is the path; any other name is given back as it is.
TString ScriptFileOfChunk(std::string_view chunkName);

// A Lua error message as the language gives it ("<chunk>:<line>:
// <reason>"; a "stack trace:" after it is left out): the chunk name is the
// file (a script file run under its path, which the language shows as
// [string "<path>"], is named by the path) and the number its line; a
// message without that shape is the reason of `file` (when given).
ContentError ParseLuaError(const TString& message, const TString& file = TString());

// What tells one fault of a Lua error message (see ParseLuaError) from
// another, as reports tell them apart: its file, its place and its text with
// the numbers left out. Two messages of one fault (a count in the text that
// changes each time) give the same key.
std::string LuaErrorFaultKey(const TString& message);

// Reports a Lua error message (see ParseLuaError); a stack trace after it
// follows in the log the first time. Answers what ReportContentError
// answers.
bool ReportLuaError(const TString& message, const TString& file = TString(),
                    ContentErrorOutput output = ContentErrorOutput::kNamed);

// The faults met while one file is read, reported together when the reading
// is done (by Report, or else when the list goes): the first error named,
// or, for a reader whose checks stand apart (Errors::kEachNamed: a sound
// file that is not there, a pool declared twice: each is something the file
// loses, and its author mends each), each error, each different one once;
// beside an error, only the warnings added apart (AddApart) are named, the
// others go to the log; in a list without an error, the first warning is
// named, and so is each warning added as named (AddNamed). An error is what
// the file lost, and the warnings of such a file are often its doing (the
// end tag that ended a document early, and the elements after it read
// outside it).
// Readers that find them out of order ask for them in the order of their
// places in the file (those without a line first). A file whose faults
// take more than kMaxListedBytes to hold (a large file damaged throughout,
// or a hostile one: thousands of them) has the first of them listed and the
// rest counted in one named line, so that neither the list nor the log
// grows with the file, and the record of the faults named
// (ReportContentError) keeps room for the faults of other files.
class ContentErrorList {
 public:
  enum class Order { kAsAdded, kByPlace };
  // Which errors are named: the first (the others may be its doing, or
  // the reader adds the one that matters most first), or each.
  enum class Errors { kFirstNamed, kEachNamed };
  static constexpr size_t kMaxListedBytes = size_t{256} << 10;

  explicit ContentErrorList(Order order = Order::kAsAdded, Errors errors = Errors::kFirstNamed)
      : mOrder(order), mErrorsNamed(errors) {}
  ~ContentErrorList() { Report(); }
  ContentErrorList(const ContentErrorList&) = delete;
  ContentErrorList& operator=(const ContentErrorList&) = delete;

  void Add(ContentError error);
  // Adds a warning that is named, unless the list holds an error, whatever
  // warnings come before it: one of the kinds a reader names once per file
  // (each kind of form the XML reader takes as its author meant it).
  void AddNamed(ContentError error);
  // Adds a warning that stands apart from the file's other faults (a
  // reader's check of one element: no other fault's doing): named whatever
  // else the list holds.
  void AddApart(ContentError error);
  // Reports the faults and forgets them; answers how many there were.
  size_t Report();

 private:
  // How a warning is named: as the first of a list without an error, as
  // one of the kinds named in such a list (AddNamed), or whatever the list
  // holds (AddApart).
  enum class Naming { kFirst, kWithoutError, kAlways };
  struct Listed {
    ContentError error;
    Naming naming = Naming::kFirst;
  };
  void Add(ContentError error, Naming naming);

  Order mOrder;
  Errors mErrorsNamed;
  std::vector<Listed> mErrors;
  bool mHasError = false;
  // What the listed faults take, in bytes.
  size_t mListedBytes = 0;
  // Faults past kMaxListedBytes, counted only, and the file of the first.
  size_t mLeftOut = 0;
  TString mLeftOutFile;
};

// Sends every report elsewhere instead, repeats too (a fuzzing run counts
// them, a benchmark silences them); null goes back to standard error and
// the log. Main thread only.
using ContentErrorSink = void (*)(const ContentError& error, ContentErrorOutput output);
void SetContentErrorSink(ContentErrorSink sink);

// Forgets which reports were written, so that they are written again (for
// a new game run in the same process, and tests).
void ForgetContentErrors();
// Has ForgetContentErrors call `forget` as well: for a reader that keeps its
// own note of what it said (one said from other threads too).
void AlsoForgetWithContentErrors(void (*forget)());
