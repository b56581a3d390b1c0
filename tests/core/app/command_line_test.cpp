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
      // a double quote without a blank: read as it stands, and the switches
      // after it are still found
      {{"-wd=/games/x\"y", "--multiple"}, "-wd=/games/x\"y --multiple", "/games/x\"y"},
      // a double quote and a blank: no form names it, so no folder is named
      {{"-wd=/my \"odd\" game", "--multiple"}, "-wd=\"\" --multiple", ""},
      {{"-wd=\"/unclosed", "--multiple"}, "-wd=\"\" --multiple", ""},
  };
  for (const auto& c : cases) {
    const std::string joined = Joined(c.args);
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(ReadWorkingFolderSwitch(joined), c.workingFolder) << joined;
    if (joined.find("--multiple") != std::string::npos) {
      EXPECT_TRUE(HasSwitch(joined, "--multiple")) << joined;
    }
  }
}

// A folder that no command line can name is said as it was given; every
// other one can be named.
TEST(CommandLine, AFolderHoldingAQuoteAndABlankCannotBeNamed) {
  const struct {
    std::vector<const char*> args;
    const char* unnameable;
  } cases[] = {
      {{"--multiple", "-wd=/my \"odd\" game"}, "/my \"odd\" game"},
      {{"-wd=\"/unclosed"}, "\"/unclosed"},
      {{"-wd=/my game", "-wd=/x\"y", "-wd=\"/my game\"", "x\" y"}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UnnameableFolder(static_cast<int>(c.args.size()), c.args.data()), c.unnameable);
}

// A switch is found anywhere in the text ("-options=", "/options="), but
// never in the text of the "-wd=" folder (a game folder whose name holds
// "-wnd=" or "--multiple").
TEST(CommandLine, SwitchesAreFoundAnywhereButInTheWorkingFolder) {
  const struct {
    const char* line;
    bool host;
    std::uint64_t window;
    const char* folder;
  } cases[] = {
      {"-wd=/games-wnd=1/game", false, 0, "/games-wnd=1/game"},
      {"-wd=/games-wnd=1/game -wnd=2a", true, 0x2a, "/games-wnd=1/game"},
      {"-wnd=ff -wd=x", true, 0xff, "x"},
      {"-wd=\"/my -wnd=3 game\" --multiple", false, 0, "/my -wnd=3 game"},
      {"-wd=\"/my game\"-wnd=4", true, 4, "/my game"},
      {"x-wnd=5 -wd=/a", true, 5, "/a"},
      {"options=a=-wd=x", false, 0, "x"},
      {"-wd=/a/x\"y -wnd=6", true, 6, "/a/x\"y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(HasSwitch(c.line, "-wnd="), c.host);
    EXPECT_EQ(ReadHostWindowSwitch(c.line), c.window);
    EXPECT_EQ(ReadWorkingFolderSwitch(c.line), c.folder);
  }
  EXPECT_TRUE(HasSwitch("-wd=x --multiple", "--multiple"));
  EXPECT_FALSE(HasSwitch("-wd=x/--multiple", "--multiple"));
  EXPECT_TRUE(HasSwitch("-wd=/a/x\"y --multiple", "--multiple"));
}

TEST(CommandLine, HelpAsksForTheUsage) {
  EXPECT_TRUE(AsksForUsage(2, std::vector<const char*>{"-wd=x", "--help"}.data()));
  EXPECT_TRUE(AsksForUsage(1, std::vector<const char*>{"-h"}.data()));
  EXPECT_FALSE(AsksForUsage(1, std::vector<const char*>{"-wd=/help"}.data()));
  EXPECT_FALSE(AsksForUsage(1, std::vector<const char*>{"--helpful"}.data()));
  EXPECT_EQ(UsageLine("qev").rfind("usage: qev [-wd=<game folder>] [--multiple] [options=", 0), 0u);
}

}  // namespace
