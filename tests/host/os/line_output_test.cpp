#include "host/os/line_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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
TEST(LineOutput, ATerminalNobodyReadsDropsLinesWithoutWaiting) {
  UniqueFd controller(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(controller.IsValid());
  ASSERT_EQ(grantpt(controller.Get()), 0);
  ASSERT_EQ(unlockpt(controller.Get()), 0);
  const char* name = ptsname(controller.Get());
  ASSERT_NE(name, nullptr);
  UniqueFd terminal(open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC));
  ASSERT_TRUE(terminal.IsValid());
  const int modeBefore = fcntl(terminal.Get(), F_GETFL);

  LineOutput output(terminal.Get());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const std::string line = std::string(299, 'x') + "\n";
    for (int i = 0; i < 2000; ++i) output.Write(line.data(), line.size());  // far more than it holds
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(done) << "a write waited for the terminal to be read";
  // Read the terminal now, so that a writer that waited ends.
  ASSERT_EQ(fcntl(controller.Get(), F_SETFL, O_NONBLOCK), 0);
  char buffer[4096];
  while (!done) {
    if (read(controller.Get(), buffer, sizeof buffer) <= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  writer.join();
  EXPECT_GT(output.DroppedLines(), 0u);
  EXPECT_EQ(fcntl(terminal.Get(), F_GETFL), modeBefore);
}

}  // namespace
}  // namespace host::os
