#include "game/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/platform/log/log.h"

namespace {
// What a signal handler may touch: lock-free atomics, the monotonic clock
// and write(2).
std::atomic<bool> gCloseRequested{false};
std::atomic<int> gSignalsArrived{0};
// The first signal's arrival on the steady clock, in nanoseconds; 0 before.
std::atomic<std::int64_t> gFirstArrivalNs{0};
// The pipe's end that wakes the watching thread; -1 while none watches.
std::atomic<int> gWakeWrite{-1};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::int64_t>::is_always_lock_free);

// The bytes the pipe carries: a signal came, or the watcher is to stop.
constexpr char kSignalByte = 's';
constexpr char kQuitByte = 'q';

constexpr std::string_view kSecondSignalLine = "A second close signal ends the game at once\n";

// The steady clock's reading (CLOCK_MONOTONIC, which signal handlers may read).
std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Puts one byte in the watcher's pipe (write(2) may be called from a signal
// handler).
void SendToWatcher(int fd, char byte) {
  while (write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

void NoteCloseRequest(int) {
  const int savedErrno = errno;
  std::int64_t none = 0;
  gFirstArrivalNs.compare_exchange_strong(none, MonotonicNs());
  gSignalsArrived.fetch_add(1);
  gCloseRequested.store(true);
  if (const int fd = gWakeWrite.load(); fd >= 0) SendToWatcher(fd, kSignalByte);
  errno = savedErrno;
}
}  // namespace

TCloseSignals::TCloseSignals(EndNow endNow, std::chrono::milliseconds limit,
                             const host::os::ThreadStarter& start)
    : mEndNow(std::move(endNow)),
      mLimit(limit),
      mLimitLine(TString::Format("The game did not end within %lld ms of a close signal; it ends "
                                 "now without shutting down in order\n",
                                 static_cast<long long>(limit.count()))
                     .CStr()),
      mStandardError(STDERR_FILENO) {
  gCloseRequested.store(false);
  gSignalsArrived.store(0);
  gFirstArrivalNs.store(0);
  int wake[2] = {-1, -1};
  std::string refusal;
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    mWakeRead = wake[0];
    gWakeWrite.store(wake[1]);
    mWatcher = host::os::StartThreadOrSayWhyNot(
        start, [this] { Watch(); }, refusal);
  } else {
    refusal = std::strerror(errno);
  }
  if (!mWatcher.joinable())
    LogErrorEarly("A game asked to close by a signal is not ended after %lld ms, nor by a second "
                  "signal: the system refused the close signals' thread (%s)",
                  static_cast<long long>(limit.count()), refusal.c_str());
  struct sigaction action {};
  action.sa_handler = NoteCloseRequest;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &mPreviousTerminate);
  sigaction(SIGINT, &action, &mPreviousInterrupt);
}

TCloseSignals::~TCloseSignals() {
  sigaction(SIGTERM, &mPreviousTerminate, nullptr);
  sigaction(SIGINT, &mPreviousInterrupt, nullptr);
  const int wakeWrite = gWakeWrite.exchange(-1);
  if (mWatcher.joinable()) {
    SendToWatcher(wakeWrite, kQuitByte);
    mWatcher.join();
  }
  if (wakeWrite >= 0) close(wakeWrite);
  if (mWakeRead >= 0) close(mWakeRead);
}

bool TCloseSignals::TakeRequest() { return gCloseRequested.exchange(false); }

bool TCloseSignals::Pending() const { return gCloseRequested.load(); }

std::optional<std::chrono::steady_clock::time_point> TCloseSignals::Deadline() const {
  const std::int64_t arrived = gFirstArrivalNs.load();
  if (arrived == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::nanoseconds(arrived))) +
         mLimit;
}

void TCloseSignals::Watch() {
  // The signals go to the game's threads, never to this one; an output
  // whose reader is gone answers its last words with an error, not a
  // signal.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  for (;;) {
    int timeoutMs = -1;
    if (const auto deadline = Deadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        End(mLimitLine);
        return;
      }
      timeoutMs = static_cast<int>(left.count());
    }
    pollfd wake{mWakeRead, POLLIN, 0};
    if (poll(&wake, 1, timeoutMs) <= 0) continue;  // the time-out, or an interruption
    char bytes[64];
    const ssize_t count = read(mWakeRead, bytes, sizeof bytes);
    for (ssize_t i = 0; i < count; ++i)
      if (bytes[i] == kQuitByte) return;
    if (gSignalsArrived.load() >= 2 && !mLoopTakesSignals.load()) {
      End(kSecondSignalLine);
      return;
    }
  }
}

void TCloseSignals::End(std::string_view line) {
  if (mEndNow) {
    mEndNow(std::string(line.substr(0, line.size() - 1)).c_str());
    return;
  }
  // The game's threads may hold any lock and wait on anything, standard
  // error itself included (a pipe nobody reads): the log's line and the
  // terminal's are each written at once or not at all.
  LogLastLine(line.data());
  mStandardError.Write(line.data(), line.size());
  std::_Exit(1);
}
