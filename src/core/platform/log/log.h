#pragma once

#include <cstdarg>

#include "core/platform/text/string.h"

// The engine's log: "logfile.txt" in a folder chosen at start-up. Every line
// is "<ctime text without its newline>: <message>" and a CR LF line end,
// written with its own open, write, flush and close. When the write position
// passes 102400 bytes, writing goes back to offset 51200 after a wrap-around
// banner; the file is not truncated.

// Starts the log in `folder` (created when missing, one level): the old
// "logfile.txt" there is deleted (emptied, where the folder does not let it
// go) and writing starts at offset 0. Null stops logging.
void SetLogFile(const char* folder);

// The path of the log file; empty while nothing is logged.
TString GetLogFilePath();

// Writes one line, printf-style. Without a log path nothing happens; a file
// that cannot be opened or written loses the line, which standard error
// says once ("The log ... cannot be written (<why>): its lines are lost"),
// and again only after the log took a line since. A file removed or
// emptied while the game runs goes on at its end.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// An error that a player should see: the line goes to the log as Log writes
// it and to standard error as well (without the time), so that a game
// started from a terminal says why it failed, also when the log itself
// cannot be written.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line for the player on standard error alone (without the time), where
// the log has the fault in words of its own.
void SayOnStandardError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A fault that may come again: said as LogError the first time
// (`firstTime`), as Log after, so that standard error names it once and the
// log keeps each time.
void LogErrorFirstTime(bool firstTime, const TString& message);

// LogError for what happens before the log may have started (a thread the
// system refuses while the engine starts): standard error at once, and the
// log now or, while there is none, as soon as SetLogFile starts one.
// SetLogFile(nullptr) forgets the lines still waiting.
void LogErrorEarly(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For a thread that ends the process when nothing else can: writes
// `message` as one line of the log (the time and the line end added, cut to
// a few hundred bytes) with a single write, taking no lock, allocating
// nothing and waiting on nothing but the log file itself; safe in a signal
// handler too. Nothing happens while no log file exists.
void LogLastLine(const char* message) noexcept;
