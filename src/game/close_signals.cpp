#include "game/close_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/platform/log/log.h"
#include "game/running_time.h"
#include "host/os/close_asked.h"

namespace {
// What a signal handler may touch: lock-free atomics, the monotonic clock
// and write(2).
std::atomic<bool> gCloseRequested{false};
std::atomic<int> gSignalsArrived{0};
// The first signal's arrival on the steady clock, in nanoseconds; 0 before.
std::atomic<std::int64_t> gFirstArrivalNs{0};
// The last SIGCONT's arrival on the steady clock, in nanoseconds; 0 before.
std::atomic<std::int64_t> gContinuedNs{0};
// How long the process ran since the first signal, the time it stood
// still stopped left out: what the limit counts.
constexpr std::chrono::milliseconds kLookInterval{250};
RunningTime gRunSinceSignal{kLookInterval};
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

// The exit code of a game that has closed, for a close signal that comes
// as its process ends.
std::atomic<int> gLateCloseCode{0};

// The object that lives, for the handlers; null while none does.
std::atomic<TCloseSignals*> gInstance{nullptr};
// The stray signals that arrived and were not taken yet, one bit each.
std::atomic<std::uint64_t> gStraySignals{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

// The signals that ask the game to close, and those it has no use for.
constexpr int kCloseSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr int kStraySignals[] = {SIGUSR1, SIGUSR2, SIGALRM};

// Whether the launcher set the close signal to be ignored, for the game to
// keep it so: any of them but SIGTERM, the request to end.
bool LeftIgnored(int signal) {
  struct sigaction current {};
  return signal != SIGTERM && sigaction(signal, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

bool IsStraySignal(int signal) {
  return std::find(std::begin(kStraySignals), std::end(kStraySignals), signal) !=
         std::end(kStraySignals);
}

// Sets the timer that brings SIGALRM after `ns` nanoseconds (at least one
// microsecond); setitimer is a system call alone, fit for a handler.
void ArmTimer(std::int64_t ns) {
  itimerval timer{};
  const std::int64_t us = std::max<std::int64_t>(1, (ns + 999) / 1000);
  timer.it_value.tv_sec = static_cast<time_t>(us / 1000000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(us % 1000000);
  setitimer(ITIMER_REAL, &timer, nullptr);
}
}  // namespace

void TCloseSignals::LeaveCopy() {
  // A copy of the process made by fork and not replaced by a program (the
  // system's message box is shown from one) is no game: its handlers would
  // make it deaf to the signals, its requests going to a loop it does not
  // run or to the game's watching thread. It takes them as the process did
  // before, and a close signal ends it by default. (Runs right after the
  // fork: calls fit for a signal handler alone.)
  TCloseSignals* self = gInstance.exchange(nullptr);
  gWakeWrite.store(-1);
  if (self == nullptr) return;
  for (const auto& [signal, previous] : self->mPrevious) sigaction(signal, &previous, nullptr);
}

std::chrono::nanoseconds TCloseSignals::NextLook(std::chrono::nanoseconds run) const {
  return std::clamp<std::chrono::nanoseconds>(mLimit - run, std::chrono::nanoseconds(1),
                                              kLookInterval);
}

void TCloseSignals::NoteCloseRequest(int) {
  const int savedErrno = errno;
  std::int64_t none = 0;
  const std::int64_t now = MonotonicNs();
  if (gFirstArrivalNs.compare_exchange_strong(none, now)) gRunSinceSignal.Start(now);
  const int arrived = gSignalsArrived.fetch_add(1) + 1;
  gCloseRequested.store(true);
  // The start's waits on desktop services that may not answer end at once.
  host::os::NoteCloseAsked();
  if (const int fd = gWakeWrite.load(); fd >= 0) {
    SendToWatcher(fd, kSignalByte);
  } else if (TCloseSignals* self = gInstance.load(); self != nullptr) {
    // No thread watches: the handler keeps the ends itself, the timer
    // bringing the looks that count the limit.
    if (arrived >= 2 && !self->mLoopTakesSignals.load()) self->End(kSecondSignalLine);
    if (arrived == 1) ArmTimer(self->NextLook(std::chrono::nanoseconds(0)).count());
  }
  errno = savedErrno;
}

void TCloseSignals::NoteTimer(int signal) {
  const int savedErrno = errno;
  TCloseSignals* self = gInstance.load();
  if (self != nullptr && !self->Watched() && gRunSinceSignal.Started()) {
    // The limit of a game that no thread watches, counted in the time the
    // process ran: a timer due while it stood still comes as it goes on,
    // a look late, which counts nothing.
    const std::chrono::nanoseconds run = gRunSinceSignal.Look(MonotonicNs(), gContinuedNs.load());
    if (run >= self->mLimit) {
      self->End(self->mLimitLine);
    } else {
      ArmTimer(self->NextLook(run).count());
    }
  } else {
    NoteStraySignal(signal);
  }
  errno = savedErrno;
}

void TCloseSignals::NoteStraySignal(int signal) {
  if (signal > 0 && signal < 64) gStraySignals.fetch_or(std::uint64_t{1} << signal);
}

void TCloseSignals::EndWithTheClosesCode(int) { _exit(gLateCloseCode.load()); }

void TCloseSignals::NoteContinued(int) {
  const int savedErrno = errno;
  gContinuedNs.store(MonotonicNs());
  errno = savedErrno;
}

std::optional<std::chrono::steady_clock::time_point> TCloseSignals::LastContinued() {
  const std::int64_t continued = gContinuedNs.load();
  if (continued == 0 || gInstance.load() == nullptr) return std::nullopt;
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(continued)));
}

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
  host::os::ForgetCloseAsked();
  gSignalsArrived.store(0);
  gFirstArrivalNs.store(0);
  gRunSinceSignal.Stop();
  int wake[2] = {-1, -1};
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) == 0) {
    mWakeRead = wake[0];
    gWakeWrite.store(wake[1]);
    std::string refusal;
    mWatcher = host::os::StartThreadOrSayWhyNot(
        start, [this] { Watch(); }, refusal);
    if (!mWatcher.joinable()) {
      close(gWakeWrite.exchange(-1));
      close(mWakeRead);
      mWakeRead = -1;
    }
  }
  // Without the thread the handlers keep the limit and the second signal,
  // ending the game as the thread would: nothing is lost to say.
  gStraySignals.store(0);
  [[maybe_unused]] static const bool copiesLeave =
      pthread_atfork(nullptr, nullptr, &TCloseSignals::LeaveCopy) == 0;
  gInstance.store(this);
  const auto handle = [this](int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    sigaction(signal, &action, &previous);
    mPrevious.emplace_back(signal, previous);
  };
  for (const int signal : kCloseSignals)
    if (!LeftIgnored(signal)) handle(signal, NoteCloseRequest);
  for (const int signal : kStraySignals)
    handle(signal, signal == SIGALRM ? NoteTimer : NoteStraySignal);
  // A stopped process goes on with or without a handler; this one notes
  // when, so that the time it stood still is told from a stalled script.
  handle(SIGCONT, NoteContinued);
  // A launcher may leave signals blocked in the mask the game inherits (a
  // logout's SIGTERM would then wait for good): those handled here are
  // taken from now on, by this thread and the threads it starts, and one
  // that waited comes at once. The mask comes back on destruction.
  sigset_t handled;
  sigemptyset(&handled);
  for (const auto& [signal, previous] : mPrevious) sigaddset(&handled, signal);
  sigset_t blocked;
  sigemptyset(&mUnblocked);
  if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0) {
    for (const auto& [signal, previous] : mPrevious)
      if (sigismember(&blocked, signal) == 1) sigaddset(&mUnblocked, signal);
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
  }
}

TCloseSignals::~TCloseSignals() {
  const itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  pthread_sigmask(SIG_BLOCK, &mUnblocked, nullptr);
  for (const auto& [signal, previous] : mPrevious) {
    const bool byDefault = previous.sa_handler == SIG_DFL;
    if (mStraySignalsHarmlessAfter && IsStraySignal(signal) && byDefault) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(signal, &ignore, nullptr);
    } else if (mLateCloseCode && !IsStraySignal(signal) && signal != SIGCONT && byDefault) {
      gLateCloseCode.store(*mLateCloseCode);
      struct sigaction end {};
      end.sa_handler = &TCloseSignals::EndWithTheClosesCode;
      sigemptyset(&end.sa_mask);
      sigaction(signal, &end, nullptr);
    } else {
      sigaction(signal, &previous, nullptr);
    }
  }
  gInstance.store(nullptr);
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

std::optional<std::chrono::nanoseconds> TCloseSignals::RunSinceFirstSignal() const {
  if (!gRunSinceSignal.Started()) return std::nullopt;
  return gRunSinceSignal.Peek(MonotonicNs(), gContinuedNs.load());
}

void TCloseSignals::Watch() {
  // The signals go to the game's threads, never to this one; an output
  // whose reader is gone answers its last words with an error, not a
  // signal.
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : kCloseSignals) sigaddset(&blocked, signal);
  for (const int signal : kStraySignals) sigaddset(&blocked, signal);
  sigaddset(&blocked, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  for (;;) {
    int timeoutMs = -1;
    if (gRunSinceSignal.Started()) {
      // The limit counts the time the process ran since the first signal:
      // the time it stood still, stopped, is no time the game had to close.
      const std::chrono::nanoseconds run = gRunSinceSignal.Look(MonotonicNs(), gContinuedNs.load());
      if (run >= mLimit) {
        End(mLimitLine);
        return;
      }
      timeoutMs =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(NextLook(run)).count());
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

std::vector<int> TCloseSignals::TakeStraySignals() {
  const std::uint64_t arrived = gStraySignals.exchange(0);
  std::vector<int> signals;
  for (int signal = 1; signal < 64; ++signal)
    if ((arrived >> signal & 1) != 0) signals.push_back(signal);
  return signals;
}

const char* TCloseSignals::SignalName(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    default: return "a signal";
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
