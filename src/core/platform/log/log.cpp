#include "core/platform/log/log.h"
#include "core/platform/log/log_file_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "host/os/file_io.h"

namespace {

constexpr long kWrapLimit = 102400;
constexpr long kWrapTo = 51200;
// The longest message a line carries; a longer one is cut (at a character
// boundary) and marked, so one runaway message cannot fill the disk or push
// every other line out of the wrapping file.
constexpr unsigned kMaxMessageLength = 4096;
constexpr const char* kCutMarker = " [...]";
constexpr const char* kWrapBanner =
    "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

// The log's state: the file's path and the position of the next line.
TString gLogPath;
unsigned gLogSize = 0;
// Lines may come from more than one thread (the main and the cursor thread).
std::mutex gLogMutex;

// The file is a text file with CR LF line ends.
std::string WithCrLf(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

// Cuts a message longer than kMaxMessageLength, without splitting a UTF-8
// sequence, and marks the cut.
void CapMessage(TString& message) {
  if (message.Length() <= kMaxMessageLength) return;
  unsigned end = kMaxMessageLength;
  const char* text = message.CStr();
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  message.Erase(end);
  message += kCutMarker;
}

}  // namespace

void SetLogFile(const char* folder) {
  std::lock_guard lock(gLogMutex);
  if (!folder) {
    gLogPath = TString();
    return;
  }
  if (!host::os::FolderExists(folder)) host::os::CreateFolder(folder);
  gLogPath = TString(folder) + "/logfile.txt";
  host::os::DeleteFile(gLogPath.CStr());
  // A folder that cannot be written keeps the old file: emptied, it holds
  // this run's lines alone.
  if (host::os::FileExists(gLogPath.CStr())) host::os::OpenFile(gLogPath.CStr(), "wb");
  gLogSize = 0;
}

TString GetLogFilePath() {
  std::lock_guard lock(gLogMutex);
  return gLogPath;
}

TString LogFileProblem() {
  std::lock_guard lock(gLogMutex);
  if (gLogPath.Length() == 0) return TString();
  errno = 0;
  if (host::os::OpenFile(gLogPath.CStr(), "ab")) return TString();
  return TString(std::strerror(errno != 0 ? errno : EACCES));
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(format, args);
  va_end(args);
}

void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  TString message = TString::FormatV(format, args);
  va_end(args);
  CapMessage(message);
  std::fprintf(stderr, "%s\n", message.CStr());
  std::fflush(stderr);
  LogV(format, copy);
  va_end(copy);
}

void LogV(const char* format, va_list args) {
  std::lock_guard lock(gLogMutex);
  if (gLogPath.Length() == 0) return;
  const std::string path = gLogPath.CStr();
  host::os::UniqueFile file = host::os::OpenFile(path, "r+b");
  if (!file) file = host::os::OpenFile(path, "wb");

  char when[32] = "";
  const std::time_t now = std::time(nullptr);
  if (!ctime_r(&now, when)) when[0] = '\0';
  TString line(when);
  if (line.Length() > 0) line.Erase(line.Length() - 1);  // the newline
  line += ": ";
  TString message = TString::FormatV(format, args);
  CapMessage(message);
  line += message;
  line += '\n';
  if (!file) return;

  if (gLogSize > kWrapLimit) {
    std::fseek(file.get(), kWrapTo, SEEK_SET);
    const std::string banner = WithCrLf(kWrapBanner);
    std::fwrite(banner.data(), 1, banner.size(), file.get());
    gLogSize = kWrapTo;
  } else {
    std::fseek(file.get(), static_cast<long>(gLogSize), SEEK_SET);
  }
  const std::string text = WithCrLf(line.CStr());
  std::fwrite(text.data(), 1, text.size(), file.get());
  const long end = std::ftell(file.get());
  if (end >= 0) gLogSize = static_cast<unsigned>(end);
  std::fflush(file.get());
}
