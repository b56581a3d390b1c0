#include <gtest/gtest.h>

#include <sys/stat.h>

#include "host/os/clock.h"
#include "host/os/file_io.h"
#include "host/os/url.h"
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

TEST(Url, AddressReachesTheProgramAsOneArgumentWithoutAShell) {
  TempFolder root;
  const std::string out = root / "arguments";
  const std::string program = root / "browser";
  ASSERT_TRUE(WriteWholeFile(program, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out + ".part'\nmv '" + out +
                                          ".part' '" + out + "'\n"));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);

  const std::string address = "https://example.com/a b?x=$(touch pwned)&y=`id`;z";
  ASSERT_TRUE(OpenUrl(address, program));
  std::string seen;
  for (int i = 0; i < 500 && !ReadWholeFile(out, seen, 4096); ++i) SleepMs(10);
  EXPECT_EQ(seen, "1|" + address + "|");
  EXPECT_FALSE(FileExists(root / "pwned"));

  EXPECT_FALSE(OpenUrl("https://example.com", root / "no-such-program"));
}

}  // namespace
}  // namespace host::os
