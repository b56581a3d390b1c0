// Close signals: noted for the game to take, and the limit within which a
// game asked to close must have ended, kept by a thread of their own.
#include "game/close_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/log/log.h"
#include "host/os/close_asked.h"
#include "support/refusing_thread_starter.h"
#include "support/temp_folder.h"

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the signals' thread would end the process with, kept for the test.
class EndWatch {
 public:
  TCloseSignals::EndNow Hook() {
    return [this](const char* reason) {
      std::lock_guard lock(mMutex);
      mReasons.push_back(reason);
      mChanged.notify_all();
    };
  }
  // The reasons given within `limit`, once one came.
  std::vector<std::string> WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mMutex);
    mChanged.wait_for(lock, limit, [this] { return !mReasons.empty(); });
    return mReasons;
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mReasons;
};

// Sets the signals' actions while it lives, and puts back those there were:
// the tests of the close signals start from the defaults, whatever the
// test's own launcher ignores (a run under "nohup").
class SignalActions {
 public:
  SignalActions(std::initializer_list<int> signals, void (*action)(int)) {
    for (const int signal : signals) {
      struct sigaction set {};
      set.sa_handler = action;
      sigemptyset(&set.sa_mask);
      struct sigaction before {};
      sigaction(signal, &set, &before);
      mBefore.emplace_back(signal, before);
    }
  }
  ~SignalActions() {
    for (const auto& [signal, before] : mBefore) sigaction(signal, &before, nullptr);
  }
  SignalActions(const SignalActions&) = delete;
  SignalActions& operator=(const SignalActions&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> mBefore;
};

// The action the process has for the signal.
void (*ActionOf(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

class CloseSignalsTest : public testing::Test {
 protected:
  ~CloseSignalsTest() override { host::os::ForgetCloseAsked(); }

 private:
  SignalActions mDefaults{{SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}, SIG_DFL};
};

TEST_F(CloseSignalsTest, ASignalIsARequestTakenOnceWithTheLimitCountedFromItsArrival) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  EXPECT_FALSE(signals.Pending());
  EXPECT_FALSE(signals.RunSinceFirstSignal());
  signals.SetLoopTakesSignals(true);  // the second one is the loop's
  // The start's waits on desktop services end once a close signal came, and
  // only then.
  raise(SIGUSR1);
  EXPECT_FALSE(host::os::CloseAsked());
  const auto before = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> raised;  // the first
  for (const int signal : {SIGTERM, SIGINT}) {
    raise(signal);
    if (!raised) raised = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(signals.Pending());
    EXPECT_TRUE(signals.Pending()) << "asking does not take it";
    EXPECT_TRUE(signals.TakeRequest());
    EXPECT_FALSE(signals.TakeRequest());
    EXPECT_FALSE(signals.Pending());
    EXPECT_TRUE(host::os::CloseAsked()) << "taking the request leaves the waits cut";
    // The time counted against the limit runs from the first signal,
    // however late it is taken.
    ASSERT_TRUE(signals.RunSinceFirstSignal());
    EXPECT_GE(*signals.RunSinceFirstSignal(), std::chrono::steady_clock::now() - 20ms - *raised);
    EXPECT_LE(*signals.RunSinceFirstSignal(), std::chrono::steady_clock::now() - before);
  }
  EXPECT_TRUE(ended.WaitFor(100ms).empty()) << "the loop takes the second signal";
}

// A game stopped while it closes (SIGSTOP or Ctrl+Z after the close
// signal: a lid shut, a logout's) did not run while it stood still: the
// limit counts the time it ran, so that it goes on closing when it goes on,
// and is ended once it has run the limit. Whether a thread keeps the limit
// or the signals' handler does (the thread refused).
TEST_F(CloseSignalsTest, TheLimitLeavesOutTheTimeTheGameStoodStill) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the handler keeps the limit" : "the thread keeps the limit");
    int ready[2] = {-1, -1};
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t child = fork();
    if (child == 0) {
      const host::os::ThreadStarter starter =
          refused ? test_support::RefusingThreadStarter() : host::os::ThreadStarter();
      TCloseSignals signals([](const char*) { _exit(3); }, 400ms, starter);
      raise(SIGTERM);
      const char byte = 'r';
      if (write(ready[1], &byte, 1) != 1) _exit(2);
      for (;;) pause();
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Stopped for twice the limit and more just after the signal, then going on.
    kill(child, SIGSTOP);
    std::this_thread::sleep_for(900ms);
    const auto continued = std::chrono::steady_clock::now();
    kill(child, SIGCONT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto ranAfter = std::chrono::steady_clock::now() - continued;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_GE(ranAfter, 200ms) << "the time it stood still was counted";
    EXPECT_LT(ranAfter, 5s);
  }
}

// Nothing ends the game in order within the limit (a start held up in a
// read, a shut-down that hangs): the thread ends it at the limit.
TEST_F(CloseSignalsTest, AGameThatHasNotEndedAtTheLimitIsEnded) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 200ms);
  EXPECT_TRUE(ended.WaitFor(400ms).empty()) << "no signal, no limit";
  const auto sent = std::chrono::steady_clock::now();
  raise(SIGTERM);
  const std::vector<std::string> reasons = ended.WaitFor(5s);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);
  EXPECT_EQ(reasons[0],
            "The game did not end within 200 ms of a close signal; it ends now without shutting "
            "down in order");
}

// A second signal while no loop takes the signals (during the start or the
// shut-down) ends the game at once.
TEST_F(CloseSignalsTest, ASecondSignalOutsideTheLoopEndsTheGameAtOnce) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  raise(SIGINT);
  EXPECT_TRUE(ended.WaitFor(100ms).empty()) << "the first one is a request";
  raise(SIGTERM);
  const std::vector<std::string> reasons = ended.WaitFor(5s);
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], "A second close signal ends the game at once");
}

// The limit ends a game whose output nobody reads, its main thread blocked
// writing (a script printing in a loop into a pipe): the last words take
// no lock and wait on no output, and the log has them.
TEST_F(CloseSignalsTest, TheLimitEndsAProcessBlockedOnAnOutputNobodyReads) {
  test_support::TempFolder root;
  int output[2] = {-1, -1};
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  std::string program = CLOSE_SIGNALS_PROBE, folder = root.Path(), limit = "200";
  char* argv[] = {program.data(), folder.data(), limit.data(), nullptr};
  char options[] = "ASAN_OPTIONS=detect_leaks=1";
  char* envp[] = {options, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  const auto logText = [&] { return test_support::ReadWholeFile(root / "logfile.txt"); };
  for (int i = 0; i < 2000 && logText().find("Watching") == std::string::npos; ++i)
    std::this_thread::sleep_for(10ms);
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 2000 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(10ms);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "the process was still running 20 s after the signal";
  }
  close(output[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  const std::string log = logText();
  const std::string said =
      ": The game did not end within 200 ms of a close signal; it ends now without shutting down "
      "in order\r\n";
  EXPECT_NE(log.find(said), std::string::npos) << log;
}

// Refused its thread, the game still takes the signals as requests, and the
// handler keeps the ends the thread would keep: the limit after the first
// signal, and a second signal while no loop takes the signals. Nothing is
// lost, so nothing is said.
TEST_F(CloseSignalsTest, ARefusedThreadLeavesTheEndsToTheHandler) {
  {
    EndWatch ended;
    testing::internal::CaptureStderr();
    TCloseSignals signals(ended.Hook(), 100ms, test_support::RefusingThreadStarter());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(signals.Watched());
    const auto sent = std::chrono::steady_clock::now();
    raise(SIGTERM);
    EXPECT_TRUE(signals.TakeRequest());
    const std::vector<std::string> reasons = ended.WaitFor(5s);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 100ms);
    EXPECT_EQ(reasons[0],
              "The game did not end within 100 ms of a close signal; it ends now without "
              "shutting down in order");
  }
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s, test_support::RefusingThreadStarter());
  raise(SIGINT);
  EXPECT_TRUE(ended.WaitFor(50ms).empty()) << "the first one is a request";
  raise(SIGHUP);
  EXPECT_EQ(ended.WaitFor(1s), std::vector<std::string>{"A second close signal ends the game at once"});
}

// The terminal closing (SIGHUP) and SIGQUIT ask the game to close as SIGTERM
// does; a signal the game has no use for (SIGUSR1, SIGUSR2, SIGALRM), which
// would end it unsaid, is noted for the game to say, and asks nothing.
TEST_F(CloseSignalsTest, HangUpAndQuitCloseAndStraySignalsAreNoted) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  signals.SetLoopTakesSignals(true);
  for (const int signal : {SIGHUP, SIGQUIT}) {
    raise(signal);
    EXPECT_TRUE(signals.TakeRequest()) << TCloseSignals::SignalName(signal);
  }
  EXPECT_TRUE(signals.TakeStraySignals().empty());
  for (const int signal : {SIGUSR2, SIGALRM, SIGUSR1, SIGUSR1}) raise(signal);
  EXPECT_FALSE(signals.Pending());
  EXPECT_EQ(signals.TakeStraySignals(), (std::vector<int>{SIGUSR1, SIGUSR2, SIGALRM}));
  EXPECT_TRUE(signals.TakeStraySignals().empty());
  EXPECT_STREQ(TCloseSignals::SignalName(SIGUSR1), "SIGUSR1");
  EXPECT_TRUE(ended.WaitFor(50ms).empty());
}

// A hang-up, interrupt or quit signal that the launcher set to be ignored
// ("nohup", a shell's background job) stays ignored while the object lives
// and after: it asks nothing. SIGTERM is taken all the same.
TEST_F(CloseSignalsTest, CloseSignalsTheLauncherIgnoresStayIgnored) {
  const SignalActions ignored({SIGHUP, SIGINT, SIGQUIT, SIGTERM}, SIG_IGN);
  EndWatch ended;
  {
    TCloseSignals signals(ended.Hook(), 60s);
    signals.SetLoopTakesSignals(true);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT}) {
      EXPECT_EQ(ActionOf(signal), SIG_IGN) << TCloseSignals::SignalName(signal);
      raise(signal);
      EXPECT_FALSE(signals.TakeRequest()) << TCloseSignals::SignalName(signal);
    }
    raise(SIGTERM);
    EXPECT_TRUE(signals.TakeRequest());
  }
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM})
    EXPECT_EQ(ActionOf(signal), SIG_IGN) << TCloseSignals::SignalName(signal);
  EXPECT_TRUE(ended.WaitFor(50ms).empty());
}

// Close signals that the launcher left blocked in the mask the game
// inherits are taken while the object lives (one that waited comes at
// once); one it left ignored stays as it is, blocked or not, and the mask
// comes back after.
TEST_F(CloseSignalsTest, CloseSignalsTheLauncherLeftBlockedAreTaken) {
  const SignalActions ignored({SIGHUP}, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
  sigset_t before;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  raise(SIGTERM);  // waits, blocked
  EndWatch ended;
  {
    TCloseSignals signals(ended.Hook(), 60s);
    signals.SetLoopTakesSignals(true);
    EXPECT_TRUE(signals.TakeRequest()) << "the SIGTERM that waited came";
    raise(SIGINT);
    EXPECT_TRUE(signals.TakeRequest());
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGTERM), 0);
    EXPECT_EQ(sigismember(&now, SIGINT), 0);
    EXPECT_EQ(sigismember(&now, SIGHUP), 1) << "ignored, it is no signal of the object's";
  }
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    EXPECT_EQ(sigismember(&after, signal), 1) << TCloseSignals::SignalName(signal);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_TRUE(ended.WaitFor(50ms).empty());
}

// The object of a process that ends with it leaves the signals the game has
// no use for ignored where their default would end the process, so that
// they cannot end it between the close and its exit; what else the process
// had for them comes back. Another object puts the defaults back.
TEST_F(CloseSignalsTest, StraySignalsStayHarmlessAfterTheObjectOfAProcessThatEndsWithIt) {
  const SignalActions ignored({SIGUSR2}, SIG_IGN);
  {
    TCloseSignals signals({}, 60s);
    signals.KeepStraySignalsHarmlessToTheEnd();
  }
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM})
    EXPECT_EQ(ActionOf(signal), SIG_IGN) << TCloseSignals::SignalName(signal);
  const SignalActions defaults({SIGUSR1, SIGUSR2, SIGALRM}, SIG_DFL);
  { TCloseSignals signals({}, 60s); }
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM})
    EXPECT_EQ(ActionOf(signal), SIG_DFL) << TCloseSignals::SignalName(signal);
}

// A close signal that comes after the object of a game that has closed,
// as its process ends (a launcher's second SIGTERM), ends the process with
// the close's exit code, never by the signal; one the launcher left ignored
// stays ignored.
TEST_F(CloseSignalsTest, ACloseSignalAsTheProcessEndsLeavesTheClosesExitCode) {
  const SignalActions ignored({SIGHUP}, SIG_IGN);
  for (const int signal : {SIGTERM, SIGINT, SIGQUIT, SIGHUP}) {
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
      {
        TCloseSignals signals({}, 60s);
        signals.EndLateCloseSignalsWith(7);
      }
      raise(signal);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFEXITED(status)) << TCloseSignals::SignalName(signal) << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), signal == SIGHUP ? 0 : 7) << TCloseSignals::SignalName(signal);
  }
}

// A copy of the game's process made by fork (the system's message box is
// shown from one) takes the signals as the process did before: a close
// signal or one the game has no use for ends it, and nothing reaches the
// game.
TEST_F(CloseSignalsTest, ACopyOfTheProcessTakesTheSignalsAsBefore) {
  EndWatch ended;
  TCloseSignals signals(ended.Hook(), 60s);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
      raise(signal);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << TCloseSignals::SignalName(signal) << ": " << status;
  }
  EXPECT_FALSE(signals.Pending());
  EXPECT_TRUE(signals.TakeStraySignals().empty());
  raise(SIGTERM);
  EXPECT_TRUE(signals.TakeRequest()) << "the game's own handlers stay";
  EXPECT_TRUE(ended.WaitFor(50ms).empty());
}

}  // namespace
