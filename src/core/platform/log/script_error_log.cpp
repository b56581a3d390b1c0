#include "core/platform/log/script_error_log.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"

namespace {

constexpr size_t kFirstLineBytes = 300;

uint64_t SteadyMilliseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

ScriptErrorLog::ScriptErrorLog(Clock clock) : mClock(std::move(clock)) {}

ScriptErrorLog& ScriptErrorLog::Global() {
  static ScriptErrorLog log(SteadyMilliseconds);
  return log;
}

void ScriptErrorLog::SetClock(Clock clock) {
  mClock = clock ? std::move(clock) : Clock(SteadyMilliseconds);
}

void ScriptErrorLog::Add(const TString& error) { Write(error, Sameness::kText); }

void ScriptErrorLog::AddAlert(const TString& line) { Write(line, Sameness::kFault); }

void ScriptErrorLog::Write(const TString& error, Sameness sameness) {
  Flush();
  const std::string_view text(error.CStr(), error.Length());
  const std::string fault = sameness == Sameness::kFault ? LuaErrorFaultKey(error) : std::string();
  const std::string_view key = sameness == Sameness::kFault ? std::string_view(fault) : text;
  const size_t hash = std::hash<std::string_view>{}(key);
  const auto same = std::find_if(mCounted.begin(), mCounted.end(), [&](const Counted& counted) {
    return counted.sameness == sameness && counted.hash == hash && counted.length == key.size();
  });
  if (same != mCounted.end()) {
    ++same->repeats;
    return;
  }
  if (sameness == Sameness::kFault) {
    // The log keeps each line as the script host gives it; the first of its
    // fault is named where the player looks.
    ReportLuaError(error, TString(), ContentErrorOutput::kStandardErrorOnly);
    Log("Lua error: %s", error.CStr());
  } else if (!ReportLuaError(error)) {
    // The first error at its place is named; a later one there goes to the
    // log as it is.
    Log("%s", error.CStr());
  }
  if (mCounted.size() >= kMaxCounted) {
    WriteCount(mCounted.front(), mClock());
    mCounted.erase(mCounted.begin());
  }
  const std::string_view first = text.substr(0, std::min(text.find('\n'), kFirstLineBytes));
  mCounted.push_back({sameness, hash, key.size(), std::string(first), mClock(), 0});
}

void ScriptErrorLog::Flush(bool all) {
  if (mCounted.empty()) return;
  const uint64_t now = mClock();
  for (auto it = mCounted.begin(); it != mCounted.end();) {
    if (!all && now - it->since < kWindowMs) {
      ++it;
      continue;
    }
    WriteCount(*it, now);
    // An error that came again keeps being counted, a second at a time;
    // one that did not is written in full when it comes back.
    if (it->repeats > 0 && !all) {
      it->since = now;
      it->repeats = 0;
      ++it;
    } else {
      it = mCounted.erase(it);
    }
  }
}

void ScriptErrorLog::WriteCount(const Counted& counted, uint64_t now) const {
  if (counted.repeats == 0) return;
  const uint64_t seconds = (now - counted.since) / 1000;
  if (seconds < 2) {
    Log("%s: the same error again %d times in the last second", counted.firstLine.c_str(),
        counted.repeats);
  } else {
    Log("%s: the same error again %d times in the last %llu seconds", counted.firstLine.c_str(),
        counted.repeats, static_cast<unsigned long long>(seconds));
  }
}
