#pragma once

#include <string_view>

#include "core/platform/text/string.h"

// The first fault a match-three reader met in a content file: where it is
// (line and column from 1; 0 where the reader cannot tell) and the reader's
// own reason. Empty while nothing is wrong.
struct MatchThreeFileError {
  TString file;
  int line = 0;
  int column = 0;
  TString reason;

  bool IsSet() const { return !reason.IsEmpty(); }
  // Sets line and column from a byte offset into the file's text (columns
  // count characters, so a UTF-8 sequence is one column).
  void SetPlace(std::string_view text, size_t offset);
  // "file:line:column: reason", leaving out what is not known.
  TString Describe() const;
};

// Names the fault on standard error and in the log, once per call. The
// match-three readers report through this one function alone, so that it
// can hand over to a shared reporter of content faults.
void ReportMatchThreeFileError(const MatchThreeFileError& error);

// Sends the reports elsewhere instead (a fuzzing run checks and counts
// them); null goes back to standard error and the log. Main thread only.
using MatchThreeFileErrorSink = void (*)(const MatchThreeFileError& error);
void SetMatchThreeFileErrorSink(MatchThreeFileErrorSink sink);
