#include "host/os/line_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "host/os/non_blocking_output.h"
#include "host/os/unique_fd.h"

namespace host::os {
namespace {

// Standard output given to a pipe nobody reads: the lines that fill it go
// out whole, the ones after are dropped and counted, at once, with no wait;
// the pipe's own mode stays as its other writers have it. Once it is read
// again, lines go out again.
TEST(LineOutput, APipeNobodyReadsDropsLinesWithoutWaiting) {
  UniqueFd readEnd;
  UniqueFd writeEnd;
  ASSERT_TRUE(MakePipe(readEnd, writeEnd));
  const int modeBefore = fcntl(writeEnd.Get(), F_GETFL);
  LineOutput output(writeEnd.Get());
  std::FILE* stream = output.Stream();
  ASSERT_NE(stream, nullptr);

  const std::string line = std::string(99, 'x') + "\n";
  constexpr int kLines = 4000;  // far more than a pipe holds
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kLines; ++i) std::fputs(line.c_str(), stream);
  std::fflush(stream);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(fcntl(writeEnd.Get(), F_GETFL), modeBefore);
  const std::uint64_t dropped = output.DroppedLines();
  EXPECT_GT(dropped, 0u);
  EXPECT_LT(dropped, static_cast<std::uint64_t>(kLines));

  // What the pipe took is whole lines, as many as were not dropped.
  ASSERT_EQ(fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK), 0);
  std::string taken;
  char buffer[4096];
  for (ssize_t got = 0; (got = read(readEnd.Get(), buffer, sizeof buffer)) > 0;) taken.append(buffer, static_cast<size_t>(got));
  EXPECT_EQ(taken.size() % line.size(), 0u);
  EXPECT_EQ(taken.size() / line.size() + dropped, static_cast<std::uint64_t>(kLines));
  EXPECT_EQ(taken.find_first_not_of("x\n"), std::string::npos);

  std::fputs("again\n", stream);
  std::fflush(stream);
  EXPECT_EQ(read(readEnd.Get(), buffer, sizeof buffer), 6);
  EXPECT_EQ(output.DroppedLines(), dropped);
}

// An output whose reader is gone takes nothing: every line is dropped (the
// game lets such writes fail instead of ending it, as this test does).
TEST(LineOutput, AnOutputWhoseReaderIsGoneDropsEveryLine) {
  UniqueFd readEnd;
  UniqueFd writeEnd;
  ASSERT_TRUE(MakePipe(readEnd, writeEnd));
  readEnd = UniqueFd();
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  LineOutput output(writeEnd.Get());
  output.Write("one\ntwo\nthree", 13);
  sigaction(SIGPIPE, &old, nullptr);
  EXPECT_EQ(output.DroppedLines(), 3u);
}

// A terminal nobody reads (a pseudo-terminal whose other side is never
// read, a terminal stopped by its flow control) says it takes a write while
// it has room for a single byte, and a longer write then waits for the
// rest: its lines go out or are dropped at once all the same, and the
// terminal's own mode, shared with the shell, stays as it was.
// A pseudo-terminal: its controlling side (never read unless asked) and
// the terminal a program writes to.
void OpenTerminal(UniqueFd& controller, UniqueFd& terminal) {
  controller = UniqueFd(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(controller.IsValid());
  ASSERT_EQ(grantpt(controller.Get()), 0);
  ASSERT_EQ(unlockpt(controller.Get()), 0);
  const char* name = ptsname(controller.Get());
  ASSERT_NE(name, nullptr);
  terminal = UniqueFd(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(terminal.IsValid());
}

// Runs `write` on a thread while nobody reads the terminal; whether it
// ended within five seconds. The terminal is read afterwards, so that a
// writer that waited ends.
bool WritesWithoutWaiting(const UniqueFd& controller, const std::function<void()>& write) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    write();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool inTime = done;
  fcntl(controller.Get(), F_SETFL, O_NONBLOCK);
  char buffer[4096];
  while (!done) {
    if (read(controller.Get(), buffer, sizeof buffer) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  return inTime;
}

TEST(LineOutput, ATerminalNobodyReadsDropsLinesWithoutWaiting) {
  UniqueFd controller;
  UniqueFd terminal;
  ASSERT_NO_FATAL_FAILURE(OpenTerminal(controller, terminal));
  const int modeBefore = fcntl(terminal.Get(), F_GETFL);

  LineOutput output(terminal.Get());
  EXPECT_TRUE(WritesWithoutWaiting(controller, [&] {
    const std::string line = std::string(299, 'x') + "\n";
    for (int i = 0; i < 2000; ++i) output.Write(line.data(), line.size());  // far more than it holds
  })) << "a write waited for the terminal to be read";
  EXPECT_GT(output.DroppedLines(), 0u);
  EXPECT_EQ(fcntl(terminal.Get(), F_GETFL), modeBefore);
}


// A game started in the background of a terminal whose mode stops
// background writers ("stty tostop") drops its lines instead of being
// stopped by the terminal; the terminal's mode stays as it was.
TEST(LineOutput, ABackgroundGameOnAStoppingTerminalDropsLinesAndIsNeverStopped) {
  UniqueFd controller(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(controller.IsValid());
  ASSERT_EQ(grantpt(controller.Get()), 0);
  ASSERT_EQ(unlockpt(controller.Get()), 0);
  const std::string name = ptsname(controller.Get());
  // The session that holds the terminal, its foreground and a background
  // group; the session's leader tells how the background writer ended.
  const pid_t session = fork();
  ASSERT_GE(session, 0);
  if (session == 0) {
    setsid();
    const int terminal = open(name.c_str(), O_RDWR);  // becomes the session's terminal
    termios mode{};
    if (terminal < 0 || tcgetattr(terminal, &mode) != 0) _exit(10);
    mode.c_lflag |= TOSTOP;
    if (tcsetattr(terminal, TCSANOW, &mode) != 0) _exit(11);
    const pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      LineOutput output(terminal);
      output.Write("line\n", 5);
      _exit(output.DroppedLines() == 1 ? 0 : 12);
    }
    int status = 0;
    if (waitpid(background, &status, WUNTRACED) != background) _exit(13);
    if (WIFSTOPPED(status)) {
      kill(background, SIGKILL);
      waitpid(background, nullptr, 0);
      _exit(14);
    }
    termios after{};
    if (tcgetattr(terminal, &after) != 0 || after.c_lflag != mode.c_lflag) _exit(15);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 16);
  }
  int status = 0;
  ASSERT_EQ(waitpid(session, &status, 0), session);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "14: the writer was stopped by the terminal";
}


// A terminal that cannot have a description of its own (no /proc to open
// it through, no descriptor left) is asked before each write whether it
// takes one; it says so while it has room for a single byte, so it is never
// given more at once, and a terminal nobody reads never holds the writer.
TEST(NonBlockingOutput, ATerminalAskedBeforeEachWriteNeverWaits) {
  UniqueFd controller;
  UniqueFd terminal;
  ASSERT_NO_FATAL_FAILURE(OpenTerminal(controller, terminal));
  const NonBlockingOutput output(terminal.Get(), NonBlockingOutput::Opening::kNever);
  std::size_t taken = 0;
  EXPECT_TRUE(WritesWithoutWaiting(controller, [&] {
    const std::string text(4000, 'x');
    for (int i = 0; i < 200; ++i) taken += output.Write(text.data(), text.size());
  })) << "a write waited for the terminal to be read";
  EXPECT_GT(taken, 0u);
}

}  // namespace
}  // namespace host::os
