#include "core/platform/log/log.h"
#include "core/platform/log/log_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/os/file_io.h"
#include "host/os/unique_fd.h"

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
std::atomic<unsigned> gLogSize{0};
// Lines may come from more than one thread (the main and the cursor thread).
std::mutex gLogMutex;
// Errors said before the log started, written when it starts.
std::vector<std::string> gWaitingLines;
// Whether lines that could not be written (the file cannot be opened, a
// full disk, a limit on file sizes) were said on standard error since the
// log last took a line: once for each spell of losses is enough.
bool gLossSaid = false;
// What LogLastLine needs ready, since it may take no lock: the log file
// opened for writing (-1 until the file exists), and the local time's
// offset from UTC in seconds, as the last line written found it.
std::atomic<int> gLastLineFd{-1};
std::atomic<long> gUtcOffsetSeconds{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
static_assert(std::atomic<long>::is_always_lock_free);

// A line's time, as ctime writes it without its line end
// ("Sun Dec 13 15:09:27 2026"); written by hand so that LogLastLine can make
// it without the C library's time-zone lock.
struct LogTime {
  char text[32] = "";
};

// Appends the decimal digits of `value`, at least `width` of them, padded
// with `pad`.
char* PutNumber(char* out, long value, int width, char pad) noexcept {
  char digits[24];
  int count = 0;
  const bool negative = value < 0;
  unsigned long rest =
      negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) digits[count++] = '-';
  for (int i = count; i < width; ++i) *out++ = pad;
  while (count > 0) *out++ = digits[--count];
  return out;
}

LogTime FormatLogTime(int weekday, int month, int day, int hour, int minute, int second,
                      long year) noexcept {
  static constexpr char kDays[] = "SunMonTueWedThuFriSat";
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  LogTime time;
  if (weekday < 0 || weekday > 6 || month < 0 || month > 11) return time;
  char* out = time.text;
  out = std::copy_n(kDays + 3 * weekday, 3, out);
  *out++ = ' ';
  out = std::copy_n(kMonths + 3 * month, 3, out);
  out = PutNumber(out, day, 3, ' ');
  *out++ = ' ';
  out = PutNumber(out, hour, 2, '0');
  *out++ = ':';
  out = PutNumber(out, minute, 2, '0');
  *out++ = ':';
  out = PutNumber(out, second, 2, '0');
  *out++ = ' ';
  out = PutNumber(out, year, 1, ' ');
  *out = '\0';
  return time;
}

// The local time now, through the C library (which keeps the offset from
// UTC for LogLastLine).
LogTime LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  gUtcOffsetSeconds.store(local.tm_gmtoff, std::memory_order_relaxed);
  return FormatLogTime(local.tm_wday, local.tm_mon, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, 1900L + local.tm_year);
}

// The local time now from the clock and the offset LocalTimeNow last saw:
// arithmetic alone, as a signal handler may do.
LogTime LocalTimeNowWithoutLocks() noexcept {
  using namespace std::chrono;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = now.tv_sec + gUtcOffsetSeconds.load(std::memory_order_relaxed);
  const sys_days day(days(local >= 0 ? local / 86400 : (local - 86399) / 86400));
  const long long second = local - static_cast<long long>(day.time_since_epoch().count()) * 86400;
  const year_month_day date{day};
  return FormatLogTime(static_cast<int>(weekday{day}.c_encoding()),
                       static_cast<int>(static_cast<unsigned>(date.month())) - 1,
                       static_cast<int>(static_cast<unsigned>(date.day())),
                       static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60),
                       static_cast<int>(second % 60), static_cast<int>(date.year()));
}

// Keeps a descriptor of the log file for LogLastLine once the file exists,
// taken from `fd`, the file a line was just written to: anew when the file
// is another than the one kept (the log was removed and made again).
void PrepareLastLine(int fd) {
  const int kept = gLastLineFd.load();
  struct stat written {}, held {};
  if (kept >= 0 && fstat(kept, &held) == 0 && fstat(fd, &written) == 0 &&
      held.st_dev == written.st_dev && held.st_ino == written.st_ino)
    return;
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  if (const int old = gLastLineFd.exchange(copy); old >= 0) close(old);
}

// Writes all of `text` at `offset`; false with errno set when it could not.
bool WriteAt(int fd, const std::string& text, off_t offset) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = pwrite(fd, text.data() + done, text.size() - done,
                                 offset + static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Says once on standard error that the log's lines are lost, and why; said
// again only after the log has taken a line since.
void SayLoss(const std::string& path, int error) {
  if (gLossSaid) return;
  gLossSaid = true;
  std::fprintf(stderr, "The log \"%s\" cannot be written (%s): its lines are lost\n", path.c_str(),
               std::strerror(error != 0 ? error : EIO));
  std::fflush(stderr);
}

void ForgetLastLine() {
  if (const int fd = gLastLineFd.exchange(-1); fd >= 0) close(fd);
}

// The file is a text file with CR LF line ends.
std::string WithCrLf(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == '\n') out += '\r';
    out += *p;
  }
  return out;
}

// Formats a message, cut after kMaxMessageLength bytes (without splitting a
// UTF-8 sequence) with the cut marked. No more than that is ever held: a
// text a script hands to the log may be gigabytes, more than any engine
// string holds.
TString FormatCapped(const char* format, va_list args) {
  // Room for the bytes kept, the one after them that tells a cut, the NUL.
  char text[kMaxMessageLength + 2];
  text[0] = '\0';
  va_list copy;
  va_copy(copy, args);
  const int written = std::vsnprintf(text, sizeof text, format, copy);
  va_end(copy);
  text[sizeof text - 1] = '\0';
  // A negative count is a text past the formatter's own count (more than
  // 2 GiB): cut as well.
  if (written >= 0 && static_cast<unsigned>(written) <= kMaxMessageLength) return TString(text);
  unsigned end = kMaxMessageLength;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text[end] = '\0';
  return TString(text) + kCutMarker;
}

// Writes an error's message, cut as the log cuts it, to standard error;
// answers the message.
TString WriteToStandardError(const char* format, va_list args) {
  const TString message = FormatCapped(format, args);
  std::fprintf(stderr, "%s\n", message.CStr());
  std::fflush(stderr);
  return message;
}

}  // namespace

void SetLogFile(const char* folder) {
  std::vector<std::string> waiting;
  {
    std::lock_guard lock(gLogMutex);
    ForgetLastLine();
    if (!folder) {
      gLogPath = TString();
      gWaitingLines.clear();
      return;
    }
    if (!host::os::FolderExists(folder)) host::os::CreateFolder(folder);
    gLogPath = TString(folder) + "/logfile.txt";
    host::os::DeleteFile(gLogPath.CStr());
    // A folder that cannot be written keeps the old file: emptied, it holds
    // this run's lines alone.
    if (host::os::FileExists(gLogPath.CStr())) host::os::OpenFile(gLogPath.CStr(), "wb");
    gLogSize = 0;
    gLossSaid = false;
    waiting.swap(gWaitingLines);
  }
  for (const std::string& line : waiting) Log("%s", line.c_str());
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
  // The caller says it: the lines lost from now on are not said again
  // until the log takes a line.
  gLossSaid = true;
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
  const TString message = WriteToStandardError(format, args);
  va_end(args);
  Log("%s", message.CStr());
}

void SayOnStandardError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteToStandardError(format, args);
  va_end(args);
}

void LogErrorFirstTime(bool firstTime, const TString& message) {
  if (firstTime) {
    LogError("%s", message.CStr());
  } else {
    Log("%s", message.CStr());
  }
}

void LogErrorEarly(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const TString message = WriteToStandardError(format, args);
  va_end(args);
  {
    std::lock_guard lock(gLogMutex);
    if (gLogPath.Length() == 0) {
      gWaitingLines.emplace_back(message.CStr());
      return;
    }
  }
  Log("%s", message.CStr());
}

void LogLastLine(const char* message) noexcept {
  const int fd = gLastLineFd.load();
  if (fd < 0) return;
  char line[512];
  const LogTime time = LocalTimeNowWithoutLocks();
  std::size_t length = 0;
  const auto put = [&](const char* text) {
    // Room is kept for the line end.
    for (; *text != '\0' && length < sizeof line - 2; ++text) {
      if (*text == '\n') continue;
      line[length++] = *text;
    }
  };
  put(time.text);
  put(": ");
  put(message);
  line[length++] = '\r';
  line[length++] = '\n';
  [[maybe_unused]] const ssize_t written = pwrite(fd, line, length, gLogSize.load());
}

void LogV(const char* format, va_list args) {
  std::lock_guard lock(gLogMutex);
  if (gLogPath.Length() == 0) return;
  const std::string path = gLogPath.CStr();

  TString line(LocalTimeNow().text);
  line += ": ";
  line += FormatCapped(format, args);
  line += '\n';

  // Opened for writing without emptying it, and made when missing; what is
  // put in its place that could hold the game up (a named pipe nobody
  // reads) is not waited for.
  const host::os::UniqueFd file(
      open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (file.Get() < 0) {
    // The line is lost (too many open files, a folder in the file's place):
    // the player hears it once, not for every line.
    SayLoss(path, errno);
    return;
  }
  // A log removed or emptied while the game runs goes on at its end, not
  // at the old position, which would leave a hole before the line.
  struct stat info {};
  if (fstat(file.Get(), &info) == 0 && info.st_size < static_cast<off_t>(gLogSize.load()))
    gLogSize = static_cast<unsigned>(info.st_size);

  bool written = true;
  off_t at = static_cast<off_t>(gLogSize.load());
  if (gLogSize > kWrapLimit) {
    const std::string banner = WithCrLf(kWrapBanner);
    written = WriteAt(file.Get(), banner, kWrapTo);
    at = kWrapTo + static_cast<off_t>(banner.size());
  }
  const std::string text = WithCrLf(line.CStr());
  written = written && WriteAt(file.Get(), text, at);
  const int writeError = errno;
  if (written) {
    gLogSize = static_cast<unsigned>(at + static_cast<off_t>(text.size()));
    gLossSaid = false;
  }
  PrepareLastLine(file.Get());
  // The log opened, and its lines go nowhere (a full disk, a limit on file
  // sizes): a player who looks for it is told, once (the terminal may be
  // all there is).
  if (!written) SayLoss(path, writeError);
}
