#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/os/clock.h"
#include "host/os/file_io.h"
#include "host/os/url.h"
#include "support/refusing_thread_starter.h"
#include "support/temp_folder.h"

namespace host::os {
namespace {

using test_support::TempFolder;

TEST(Url, OnlyWebAddressesAreAccepted) {
  const struct {
    const char* address;
    bool web;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c&d=$(id)", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"  http://example.com", false},
      {"http://example.com/\nrm", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
    if (!c.web) {
      EXPECT_FALSE(OpenUrl(c.address, "true")) << c.address;
    }
  }
}

// A shell script standing in for the browser: it writes `what` (shell
// words) to the file `out` at once, whole.
std::string WriteBrowser(const TempFolder& root, const std::string& what, const std::string& out) {
  const std::string program = root / "browser";
  EXPECT_TRUE(WriteWholeFile(program, "#!/bin/sh\nprintf '%s|' " + what + " > '" + out +
                                          ".part'\nmv '" + out + ".part' '" + out + "'\n"));
  EXPECT_EQ(chmod(program.c_str(), 0755), 0);
  return program;
}

TEST(Url, AddressReachesTheProgramAsOneArgumentWithoutAShell) {
  TempFolder root;
  const std::string out = root / "arguments";
  const std::string program = WriteBrowser(root, "\"$#\" \"$@\"", out);

  const std::string address = "https://example.com/a b?x=$(touch pwned)&y=`id`;z";
  ASSERT_TRUE(OpenUrl(address, program));
  std::string seen;
  for (int i = 0; i < 500 && !ReadWholeFile(out, seen, 4096); ++i) SleepMs(10);
  EXPECT_EQ(seen, "1|" + address + "|");
  EXPECT_FALSE(FileExists(root / "pwned"));

  EXPECT_FALSE(OpenUrl("https://example.com", root / "no-such-program"));
}

// Refused the thread that waits for it, the started program is still
// collected, by the next call, and the caller learns why it waited.
TEST(Url, AProgramNoThreadWaitsForIsCollectedByTheNextCall) {
  TempFolder root;
  const std::string pidFile = root / "pid";
  const std::string program = WriteBrowser(root, "\"$$\"", pidFile);

  std::string refusal;
  ASSERT_TRUE(
      OpenUrl("https://example.com", program, test_support::RefusingThreadStarter(), &refusal));
  EXPECT_EQ(refusal, "Resource temporarily unavailable");
  std::string pid;
  for (int i = 0; i < 500 && !ReadWholeFile(pidFile, pid, 64); ++i) SleepMs(10);
  ASSERT_FALSE(pid.empty());
  pid.pop_back();  // the separator
  // It has ended and nobody collected it yet: a zombie.
  const std::string status = "/proc/" + pid + "/stat";
  std::string state;
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(ReadWholeFile(status, state, 4096));
    if (state.find(") Z ") != std::string::npos) break;
    SleepMs(10);
  }
  ASSERT_NE(state.find(") Z "), std::string::npos) << state;

  EXPECT_FALSE(OpenUrl("not a web address"));
  EXPECT_FALSE(ReadWholeFile(status, state, 4096)) << "still there: " << state;
}

}  // namespace
}  // namespace host::os
