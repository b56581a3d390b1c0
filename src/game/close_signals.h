#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/os/non_blocking_output.h"
#include "host/os/thread_starter.h"

// Turns SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT into close
// requests while it lives: the handler only notes the signal, and the game
// takes the note (its loop asks the game window to close, so the game shuts
// down as it does when the player closes the window; a start that is still
// under way gives up and shuts down). The game's entry makes it first thing,
// so no moment of a start is left to the signals' default. Signals that a
// game has no use for and that would end it unsaid by default (SIGUSR1,
// SIGUSR2, SIGALRM) are noted too, for the game to say it plays on. A
// hang-up, interrupt or quit signal that the launcher set to be ignored
// stays ignored, as the convention is ("nohup" ignores the hang-up, a shell
// its background jobs' interrupt and quit keys): it asks nothing. SIGTERM,
// the request to end, is always taken, and so is every signal handled
// here that a launcher left blocked in the mask the game inherits.
//
// It also keeps the promise that a game asked to close has ended kCloseLimit
// after the first signal, whatever it is busy with, counted in the time the
// process ran (RunningTime: the time it stood still, stopped as by a lid
// shut or Ctrl+Z during a logout, is no time it had to close, as the script
// watchdog does not count it either): a thread of its own ends
// the process when the limit passes, and at once on a second signal while
// the game's loop does not take the signals (during the start and the
// shut-down). That last resort takes no lock, allocates nothing and waits on
// nothing (the game's own threads may hold any lock, or hang writing to an
// output nobody reads): what it says is made ready beforehand. When the
// system refuses the thread, the signals' handler keeps both ends itself
// (a second signal ends the process from the handler, and a timer signal
// brings the limit). The previous handlers come back on destruction (but
// for the stray signals of a process that ends with the object, see
// KeepStraySignalsHarmlessToTheEnd), and in a copy of the process that fork
// makes. One at a time per process.
class TCloseSignals {
 public:
  // How long a game asked to close by a signal may take to end.
  static constexpr std::chrono::milliseconds kCloseLimit{5000};

  // What ends the process when the game overruns, given the reason. The
  // default writes it to the log and to standard error, each at once or
  // not at all, and ends the process with 1 at once, without shutting down
  // in order.
  using EndNow = std::function<void(const char* reason)>;

  // The watching thread starts through `start` (std::thread's when empty).
  explicit TCloseSignals(EndNow endNow = {}, std::chrono::milliseconds limit = kCloseLimit,
                         const host::os::ThreadStarter& start = {});
  ~TCloseSignals();
  TCloseSignals(const TCloseSignals&) = delete;
  TCloseSignals& operator=(const TCloseSignals&) = delete;

  // True once for each time a signal arrived since the last call.
  bool TakeRequest();
  // True when a signal arrived that was not taken yet (the request stays).
  bool Pending() const;
  // How long the process ran since the first signal, the time it stood
  // still stopped (Ctrl+Z, SIGSTOP) left out: what the limit counts;
  // nothing before a signal came.
  std::optional<std::chrono::nanoseconds> RunSinceFirstSignal() const;
  // While set, the game's loop takes the signals, a second one included;
  // otherwise a second signal ends the process at once.
  void SetLoopTakesSignals(bool takes) { mLoopTakesSignals.store(takes); }
  // Whether a thread keeps the limit and the second signal (false when the
  // system refused it, and the handler keeps them).
  bool Watched() const { return mWatcher.joinable(); }
  // The signals the game has no use for that arrived since the last call,
  // each once, in increasing order of their numbers.
  std::vector<int> TakeStraySignals();
  // The usual name of a signal the object handles ("SIGUSR1").
  static const char* SignalName(int signal);
  // The process ends with this object (the game's entry): from its
  // destruction until the process has ended, a signal the game has no use
  // for is ignored where its default would end the process, so that the
  // exit code stays the one of the game's close.
  void KeepStraySignalsHarmlessToTheEnd() { mStraySignalsHarmlessAfter = true; }
  // The game has closed, and the process ends with this object with
  // `exitCode`: a close signal that comes from the object's destruction
  // until the process has ended (a second SIGTERM as the process ends) ends
  // it at once with that code, never by the signal, as what it asks for is
  // done. A close signal the launcher left ignored or blocked stays so.
  void EndLateCloseSignalsWith(int exitCode) { mLateCloseCode = exitCode; }
  // When the process last went on after it was stopped (SIGCONT, as a
  // shell's "fg" or "kill %1" sends), on the steady clock; nothing before
  // that, or while no object lives.
  static std::optional<std::chrono::steady_clock::time_point> LastContinued();

 private:
  void Watch();
  // The time until the next look at the time run: the look interval, or
  // what is left of the limit when that is less.
  std::chrono::nanoseconds NextLook(std::chrono::nanoseconds run) const;
  // Ends the process with `line`, the reason and a line end.
  void End(std::string_view line);
  // Undoes the handlers in a copy of the process that fork makes.
  static void LeaveCopy();
  // The signals' handlers, which reach the object that lives.
  static void NoteCloseRequest(int signal);
  static void NoteTimer(int signal);
  static void NoteStraySignal(int signal);
  static void NoteContinued(int signal);
  static void EndWithTheClosesCode(int signal);

  EndNow mEndNow;
  std::chrono::milliseconds mLimit;
  // The reason the limit ends the game, with its line end, made ready.
  std::string mLimitLine;
  host::os::NonBlockingOutput mStandardError;
  std::atomic<bool> mLoopTakesSignals{false};
  bool mStraySignalsHarmlessAfter = false;
  std::optional<int> mLateCloseCode;
  int mWakeRead = -1;
  // The handlers there were before, by signal.
  std::vector<std::pair<int, struct sigaction>> mPrevious;
  // The handled signals that the constructing thread's mask blocked, which
  // it takes while the object lives.
  sigset_t mUnblocked{};
  std::thread mWatcher;
};
