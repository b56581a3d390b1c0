// The command line as the game joins its arguments and start-up reads it.
#include "core/app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Joined(const std::vector<const char*>& args) {
  return JoinArguments(static_cast<int>(args.size()), args.data());
}

// An argument holding blanks reaches its reader whole: a switch's value is
// quoted where the reader looks for the quote.
TEST(CommandLine, ArgumentsAreJoinedSoThatTheirReadersTakeThemWhole) {
  const struct {
    std::vector<const char*> args;
    const char* joined;
    const char* workingFolder;
  } cases[] = {
      {{"-wd=/home/me/my game/sample", "--multiple"},
       "-wd=\"/home/me/my game/sample\" --multiple",
       "/home/me/my game/sample"},
      {{"-wd=sample", "options=a=1&b=2"}, "-wd=sample options=a=1&b=2", "sample"},
      {{"--multiple", "-wd=/my\tgame"}, "--multiple -wd=\"/my\tgame\"", "/my\tgame"},
      {{"options=title=My Game", "-wd=x"}, "options=\"title=My Game\" -wd=x", "x"},
      {{"two words"}, "\"two words\"", ""},
      // written with quotes of its own: taken as written
      {{"-wd=\"/my game\" --multiple"}, "-wd=\"/my game\" --multiple", "/my game"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    const std::string joined = Joined(c.args);
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(ReadWorkingFolderSwitch(joined), c.workingFolder) << joined;
  }
}

TEST(CommandLine, HelpAsksForTheUsage) {
  EXPECT_TRUE(AsksForUsage(2, std::vector<const char*>{"-wd=x", "--help"}.data()));
  EXPECT_TRUE(AsksForUsage(1, std::vector<const char*>{"-h"}.data()));
  EXPECT_FALSE(AsksForUsage(1, std::vector<const char*>{"-wd=/help"}.data()));
  EXPECT_FALSE(AsksForUsage(1, std::vector<const char*>{"--helpful"}.data()));
  EXPECT_EQ(UsageLine("qev").rfind("usage: qev [-wd=<game folder>] [--multiple] [options=", 0), 0u);
}

}  // namespace
