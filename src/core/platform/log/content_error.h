#pragma once

#include "core/platform/text/string.h"

// One way for every reader of game content (scripts, scene files, string
// tables, settings, particle scripts, dialogs, level files, ...) to say why a
// file could not be read: "<file>:<line>:<column>: <reason>" goes to the log
// and to standard error (LogError), the line and column left out where they
// are 0. The same report is written once per run: a reader called every
// frame over the same damaged file does not repeat it.

// Reports an error of `file` at `line` and `column` (counted from 1; 0 for
// unknown). Answers whether the report was written (false for a repeat).
bool ReportContentError(const TString& file, int line, int column, const TString& reason);

// Reports a Lua error message as the language gives it ("<chunk>:<line>:
// <reason>"; a "stack trace:" after it is left out): the chunk name is the
// file and the number its line; a message without that shape is reported as the reason
// of `file` (when given). Answers what ReportContentError answers.
bool ReportLuaError(const TString& message, const TString& file = TString());

// Forgets which reports were written, so that they are written again (for
// a new game run in the same process, and tests).
void ForgetContentErrors();
