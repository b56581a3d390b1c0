#include "core/platform/log/content_error.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/text/utf.h"
#include "core/platform/log/log.h"

namespace {

// What a traceback handler puts after a Lua error message.
constexpr std::string_view kStackTrace = "\nstack trace:";

std::mutex gReportedMutex;
std::set<std::string> gReported;
// What the record of the faults named holds, in bytes, and the faults
// written past its bound.
size_t gReportedBytes = 0;
size_t gFaultsPastTheBound = 0;
ContentErrorSink gSink = nullptr;

// Where Lua's "<chunk>:<line>:" prefix ends: the position of the colon
// after the line number, or npos. The chunk name itself may hold colons
// (a drive or a text chunk), so the first ":<digits>:" after the name
// on the first line counts.
size_t LuaPositionEnd(std::string_view text, size_t& nameEnd) {
  const size_t lineEnd = std::min(text.find('\n'), text.size());
  const auto digitsAfter = [&](size_t colon) {
    size_t digits = colon + 1;
    while (digits < lineEnd && text[digits] >= '0' && text[digits] <= '9') ++digits;
    return digits > colon + 1 && digits < lineEnd && text[digits] == ':' ? digits
                                                                         : std::string_view::npos;
  };
  // A chunk of code is shown by its first line, [string "<line>"], which
  // may hold colons and digits of its own (a time in a comment): its place
  // follows the first "\"]" that a line number follows.
  size_t from = 0;
  if (text.starts_with("[string \""))
    for (size_t close = text.find("\"]:"); close < lineEnd; close = text.find("\"]:", close + 1))
      if (digitsAfter(close + 2) != std::string_view::npos) {
        from = close + 2;
        break;
      }
  for (size_t colon = text.find(':', from); colon < lineEnd; colon = text.find(':', colon + 1))
    if (const size_t digits = digitsAfter(colon); digits != std::string_view::npos) {
      nameEnd = colon;
      return digits;
    }
  return std::string_view::npos;
}

// Whether a chunk name is a script file's path: it ends in ".lua" and
// holds nothing a path would not (no line break, quote or bracket), so that
// it is no line of code.
bool IsScriptFileName(std::string_view name) {
  if (name.size() <= 4 || name.find_first_of("\n\r\"[]()=;") != std::string_view::npos)
    return false;
  std::string suffix(name.substr(name.size() - 4));
  for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".lua";
}

// The language's word for memory running out, which comes with no place.
constexpr std::string_view kOutOfMemory = "not enough memory";

bool IsOutOfMemory(const ContentError& error) {
  return error.file.IsEmpty() && error.line == 0 &&
         std::string_view(error.reason.CStr(), error.reason.Length()) == kOutOfMemory;
}

// Where the number that starts at `i` (a digit) ends: a hexadecimal number
// written with its "0x" (an address), or a run of digits with the fraction
// and the exponent that follow it. Letters after a decimal number are no
// part of it: they belong to a name (door2a) that tells faults apart.
size_t NumberEnd(std::string_view text, size_t i) {
  const auto digitAt = [&](size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  if (text[i] == '0' && i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
    i += 2;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) != 0) ++i;
    return i;
  }
  while (digitAt(i)) ++i;
  if (i < text.size() && text[i] == '.' && digitAt(i + 1)) {
    ++i;
    while (digitAt(i)) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    if (digitAt(exponent)) {
      i = exponent;
      while (digitAt(i)) ++i;
    }
  }
  return i;
}

// The part of a reason that tells one fault from another: its text with the
// numbers left out (see NumberEnd), so that a script failing with a counter
// or an address in its message is one fault, and texts that differ in words
// are two. A long reason is kept by its beginning and a hash of the whole,
// so that what is kept of each fault stays small.
// A subject (ContentError::subject) is kept the same way with its numbers.
std::string FaultText(const TString& reason, bool keepNumbers = false) {
  constexpr size_t kKeptBytes = 160;
  const std::string_view text(reason.CStr(), reason.Length());
  std::string fault;
  size_t hash = 1469598103934665603u;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (!keepNumbers && c >= '0' && c <= '9') {
      i = NumberEnd(text, i);
      c = '#';
    } else {
      ++i;
    }
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    if (fault.size() < kKeptBytes) fault += c;
  }
  if (fault.size() >= kKeptBytes) {
    // Appended piece by piece: GCC 12, inlining a concatenation here,
    // warns of copies of impossible sizes.
    fault += '#';
    fault += std::to_string(hash);
  }
  return fault;
}

// What makes two reports the same fault: the file, the place and the text
// of the reason without its numbers (FaultText). A script failing at one
// line with a new count in its text each frame is named once, and so is
// one raising such a text with no place; a second fault, at the same place
// or with no place at all, is named as well. An error of a file that names
// no line is the file's own (it cannot be read, or is refused): it is one
// fault whatever the reader and the loader after it say of it, unless it is
// about a subject of its own (a label the file lacks), which tells it apart
// numbers and all. A warning is told apart from an error, and by its text.
std::string ReportKey(const ContentError& error) {
  const bool warning = error.severity == ContentSeverity::kWarning;
  std::string key(warning ? "warning " : "");
  key.append(error.file.CStr(), error.file.Length());
  key += ':' + std::to_string(error.line) + ':' + std::to_string(error.column);
  if (!error.subject.IsEmpty()) key += " about " + FaultText(error.subject, true);
  if (!warning && error.line == 0 && !error.file.IsEmpty()) return key;
  return key + ": " + FaultText(error.reason);
}

// The most the record of the faults named holds: a game that raises new
// faults without end (texts that differ in words) keeps no more than that.
// Some ten thousand faults: four files of as many faults as a list holds
// (ContentErrorList::kMaxListedBytes) leave most of it to the rest of the run.
constexpr size_t kMaxReportedBytes = size_t{1} << 20;
// What a key costs beside its bytes (the record's node).
constexpr size_t kKeyOverhead = 64;

}  // namespace

void ContentError::SetPlace(std::string_view text, size_t offset) {
  const base::TextPlace place = base::PlaceInUtf8Text(text, offset);
  line = place.line;
  column = place.column;
}

TString ContentError::Describe() const {
  if (IsOutOfMemory(*this)) return "The game's scripts ran out of memory (" + reason + ")";
  TString text = file.IsEmpty() ? TString("(unknown file)") : file;
  if (line > 0) {
    text += TString::Format(":%d", line);
    if (column > 0) text += TString::Format(":%d", column);
  }
  text += ": ";
  if (severity == ContentSeverity::kWarning) text += "warning: ";
  return text + reason;
}

bool ReportContentError(const ContentError& error, ContentErrorOutput output) {
  if (!error.IsSet()) return false;
  if (gSink != nullptr) {
    gSink(error, output);
    return true;
  }
  size_t pastTheBound = 0;
  {
    // A fault written to the log alone may still be named later; a named
    // one is not written again in either form.
    const std::string key = ReportKey(error);
    std::lock_guard lock(gReportedMutex);
    if (gReported.count("named:" + key) != 0) return false;
    const std::string kind = output == ContentErrorOutput::kLogOnly ? "logged:" : "named:";
    if (gReported.count(kind + key) != 0) return false;
    if (gReportedBytes + kind.size() + key.size() + kKeyOverhead > kMaxReportedBytes) {
      pastTheBound = ++gFaultsPastTheBound;
    } else {
      gReported.insert(kind + key);
      gReportedBytes += kind.size() + key.size() + kKeyOverhead;
    }
  }
  const TString text = error.Describe();
  if (pastTheBound > 0) {
    // The record is full: the faults from here on go to the log, counted,
    // and the first of them says so where the player looks.
    if (pastTheBound == 1)
      LogError("So many different faults were named that the record of them is full (%zu KiB): "
               "faults from now on go to the log alone, counted",
               kMaxReportedBytes >> 10);
    Log("%s (fault %zu past the record)", text.CStr(), pastTheBound);
    return true;
  }
  switch (output) {
    case ContentErrorOutput::kNamed: LogError("%s", text.CStr()); break;
    case ContentErrorOutput::kLogOnly: Log("%s", text.CStr()); break;
    case ContentErrorOutput::kStandardErrorOnly: SayOnStandardError("%s", text.CStr()); break;
  }
  return true;
}

bool ReportContentError(const TString& file, int line, int column, const TString& reason) {
  return ReportContentError(ContentError{file, line, column, reason});
}

bool ReportFileTooLarge(const TString& file, const char* what, std::size_t maxBytes) {
  return ReportContentError(
      file, 0, 0,
      TString::Format("the %s is larger than %zu bytes and is not read", what, maxBytes));
}

TString ScriptFileOfChunk(std::string_view name) {
  // A script file run under its path as the chunk name is shown by the
  // language as [string "<path>"]: the player is told the file itself. A
  // chunk of code shown that way is left as it is (it names no file).
  constexpr std::string_view kStringChunk = "[string \"";
  if (name.starts_with(kStringChunk) && name.ends_with("\"]")) {
    const std::string_view inner =
        name.substr(kStringChunk.size(), name.size() - kStringChunk.size() - 2);
    if (IsScriptFileName(inner)) name = inner;
  }
  return TString(name.data(), static_cast<int>(name.size()));
}

ContentError ParseLuaError(const TString& message, const TString& file) {
  // One line for the player: a stack trace the handler added stays out.
  std::string_view text(message.CStr(), message.Length());
  text = text.substr(0, text.find(kStackTrace));
  size_t nameEnd = 0;
  const size_t end = LuaPositionEnd(text, nameEnd);
  // A number too large for a line (a script may raise any text) is no place.
  int line = 0;
  if (end == std::string_view::npos ||
      std::from_chars(text.data() + nameEnd + 1, text.data() + end, line).ec != std::errc()) {
    // The script loader's own failure ("cannot read <file>: <why>") names
    // the file it could not read.
    constexpr std::string_view kCannotRead = "cannot read ";
    const size_t why = text.find(": ", kCannotRead.size());
    if (file.IsEmpty() && text.starts_with(kCannotRead) && why != std::string_view::npos) {
      const std::string_view name = text.substr(kCannotRead.size(), why - kCannotRead.size());
      const std::string_view reason = text.substr(why + 2);
      return ContentError{TString(name.data(), static_cast<int>(name.size())), 0, 0,
                          "the file cannot be read: " +
                              TString(reason.data(), static_cast<int>(reason.size()))};
    }
    return ContentError{file, 0, 0, TString(text.data(), static_cast<int>(text.size()))};
  }
  const TString chunk = ScriptFileOfChunk(text.substr(0, nameEnd));
  size_t reason = end + 1;
  if (reason < text.size() && text[reason] == ' ') ++reason;
  return ContentError{chunk, line, 0,
                      TString(text.data() + reason, static_cast<int>(text.size() - reason))};
}

std::string LuaErrorFaultKey(const TString& message) { return ReportKey(ParseLuaError(message)); }

bool ReportLuaError(const TString& message, const TString& file, ContentErrorOutput output) {
  ContentError error = ParseLuaError(message, file);
  // What a script raises without a line (error(text, 0)), under the file it
  // ran from, is no fault of the file itself: it is told apart by its words,
  // numbers left out, as a fault without a file is, so that a second one of
  // that file is named too.
  if (!file.IsEmpty() && error.line == 0 && error.subject.IsEmpty())
    error.subject = TString(FaultText(error.reason).c_str());
  if (!ReportContentError(error, output)) return false;
  // The calls that led to the fault, when the handler gave them, follow in
  // the log (only) the first time.
  const std::string_view text(message.CStr(), message.Length());
  const size_t trace = text.find(kStackTrace);
  if (gSink == nullptr && trace != std::string_view::npos &&
      text.find_first_not_of(" \t\r\n", trace + kStackTrace.size()) != std::string_view::npos)
    Log("%s", std::string(text.substr(trace + 1)).c_str());
  return true;
}

void ContentErrorList::Add(ContentError error) { Add(std::move(error), Naming::kFirst); }

void ContentErrorList::AddNamed(ContentError error) {
  Add(std::move(error), Naming::kWithoutError);
}

void ContentErrorList::AddApart(ContentError error) { Add(std::move(error), Naming::kAlways); }

void ContentErrorList::Add(ContentError error, Naming naming) {
  const bool isError = error.severity == ContentSeverity::kError;
  const size_t bytes =
      sizeof(Listed) + error.file.Length() + error.reason.Length() + error.subject.Length();
  // The first error is always kept: it is the one named.
  if (mListedBytes + bytes <= kMaxListedBytes || (isError && !mHasError)) {
    mHasError = mHasError || isError;
    mListedBytes += bytes;
    mErrors.push_back({std::move(error), naming});
    return;
  }
  if (mLeftOut++ == 0) mLeftOutFile = error.file;
}

size_t ContentErrorList::Report() {
  std::vector<Listed> errors = std::move(mErrors);
  mErrors.clear();
  mHasError = false;
  mListedBytes = 0;
  const size_t leftOut = mLeftOut;
  mLeftOut = 0;
  const TString leftOutFile = mLeftOutFile;
  if (mOrder == Order::kByPlace)
    std::stable_sort(errors.begin(), errors.end(), [](const Listed& a, const Listed& b) {
      return std::make_pair(a.error.line, a.error.column) <
             std::make_pair(b.error.line, b.error.column);
    });
  // The first error is named first, then, where each is named, the others;
  // so is each warning added apart. In a list without an error, the first
  // warning is named, and so is each warning added as named.
  const auto firstError = std::find_if(errors.begin(), errors.end(), [](const Listed& listed) {
    return listed.error.severity == ContentSeverity::kError;
  });
  const bool anyError = firstError != errors.end();
  if (anyError) std::rotate(errors.begin(), firstError, firstError + 1);
  for (size_t i = 0; i < errors.size(); ++i) {
    bool named = false;
    if (errors[i].error.severity == ContentSeverity::kError) {
      named = i == 0 || mErrorsNamed == Errors::kEachNamed;
    } else {
      named = errors[i].naming == Naming::kAlways ||
              (!anyError && (i == 0 || errors[i].naming == Naming::kWithoutError));
    }
    ReportContentError(errors[i].error,
                       named ? ContentErrorOutput::kNamed : ContentErrorOutput::kLogOnly);
  }
  // What no list holds is said where the player looks: neither the log nor
  // standard error has it.
  if (leftOut > 0)
    ReportContentError(ContentError{
        leftOutFile, 0, 0,
        TString::Format("%zu more fault%s of the file %s not listed: the list of a file's faults "
                        "holds %zu KiB",
                        leftOut, leftOut == 1 ? "" : "s", leftOut == 1 ? "is" : "are",
                        kMaxListedBytes >> 10),
        ContentSeverity::kWarning});
  return errors.size() + leftOut;
}

void SetContentErrorSink(ContentErrorSink sink) { gSink = sink; }

namespace {
std::vector<void (*)()>& Forgetters() {
  static std::vector<void (*)()> forgetters;
  return forgetters;
}
}  // namespace

void ForgetContentErrors() {
  std::vector<void (*)()> forgetters;
  {
    std::lock_guard lock(gReportedMutex);
    gReported.clear();
    gReportedBytes = 0;
    gFaultsPastTheBound = 0;
    forgetters = Forgetters();
  }
  for (void (*forget)() : forgetters) forget();
}

void AlsoForgetWithContentErrors(void (*forget)()) {
  std::lock_guard lock(gReportedMutex);
  Forgetters().push_back(forget);
}
