#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/text/string.h"

// Writes the errors that protected calls into Lua catch, and the lines
// scripts report through "_ALERT". Each error goes to the log as it comes;
// the first of each fault is also named on standard error (ReportLuaError).
// An error whose text (stack trace and all) was written less than a second
// ago is counted instead, and once that second is over the count is written
// in one line: "<the error's first line>: the same error again N times in
// the last second". So a timer that fails every frame writes its error once
// and then a line a second, while different errors, even at one place, are
// each written. Only a few errors are counted at a time; memory stays flat
// whatever the scripts do. Main thread only.
class ScriptErrorLog {
 public:
  // Milliseconds on any steady clock.
  using Clock = std::function<uint64_t()>;
  // Errors counted at a time; a new one beyond them ends the oldest count.
  static constexpr size_t kMaxCounted = 16;
  static constexpr uint64_t kWindowMs = 1000;

  explicit ScriptErrorLog(Clock clock);

  // The log of the process's protected calls, on the steady clock.
  static ScriptErrorLog& Global();

  // Writes or counts an error text of a protected call.
  void Add(const TString& error);
  // Writes or counts a line an engine script (a particle script) hands its
  // "_ALERT": "Lua error: <line>" in the log, the first of each fault also
  // named on standard error (without the prefix, as every fault is named).
  // A line comes again when it tells the same fault as one written less
  // than a second ago: its file, its place and its text with the numbers
  // left out (LuaErrorFaultKey), so that an effect failing every frame with
  // the frame's number in its words writes its line once and then a count
  // a second, as one failing with the same words does.
  void AddAlert(const TString& line);
  // Writes the counts whose second is over; every count with `all`.
  void Flush(bool all = false);
  // Null goes back to the steady clock.
  void SetClock(Clock clock);
  // Forgets the counts without writing them (a new game run, tests).
  void Clear() { mCounted.clear(); }
  // The errors counted now.
  size_t CountedErrors() const { return mCounted.size(); }

 private:
  // How an error is told from the errors counted: by its whole text, or
  // (an alert's line) as a fault.
  enum class Sameness { kText, kFault };
  struct Counted {
    Sameness sameness = Sameness::kText;
    size_t hash = 0;
    size_t length = 0;
    std::string firstLine;  // for the count's line, cut to a few hundred bytes
    uint64_t since = 0;     // when the current second began
    int repeats = 0;        // in the current second
  };
  void Write(const TString& error, Sameness sameness);
  void WriteCount(const Counted& counted, uint64_t now) const;

  Clock mClock;
  std::vector<Counted> mCounted;
};
