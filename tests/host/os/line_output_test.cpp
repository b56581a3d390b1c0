#include "host/os/line_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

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

}  // namespace
}  // namespace host::os
