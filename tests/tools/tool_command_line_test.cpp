// Every developer program says what it does for --help and refuses a call it
// cannot serve, without writing anything where it was not asked to.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a tool from tools' build folder with `arguments`, in `folder` as the
// current folder, and collects what it prints.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments, const TempFolder& folder) {
  TempFolder output("tool-output");
  const std::string program = std::string(TOOLS_BIN_DIR) + "/" + tool;
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
  posix_spawn_file_actions_addopen(&actions, 1, (output / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (output / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = output.Read("out");
  run.err = output.Read("err");
  return run;
}

bool IsEmptyFolder(const TempFolder& folder) {
  return fs::is_empty(folder.Path());
}

const char* const kTools[] = {"cursormaker", "samplecursor",    "imagefixtures",    "samplecreature", "samplematch3",
                              "samplescene", "packmaker",       "oggtone",          "luachunk",       "luarun",
                              "fontmaker",   "displayfixtures", "scenewinfixtures", "textfixtures"};

TEST(ToolCommandLineTest, HelpSaysWhatTheToolDoesAndWritesNothing) {
  for (const char* tool : kTools) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(tool) + " " + help);
      TempFolder folder("tool-help");
      const ToolRun run = RunTool(tool, {help}, folder);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out.rfind(std::string("usage: ") + tool + " ", 0), 0u) << run.out;
      EXPECT_GT(run.out.find('\n'), 0u);
      EXPECT_NE(run.out.find('\n'), run.out.size() - 1) << "the usage line is followed by what the tool does";
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(IsEmptyFolder(folder));
    }
  }
}

TEST(ToolCommandLineTest, AWrongCallIsRefusedWithTheUsageAndWritesNothing) {
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {"cursormaker", {}, "too few arguments"},
      {"cursormaker", {"--output", "x.cpp"}, "unknown option '--output'"},
      {"samplecursor", {"a.png", "b.png"}, "too many arguments"},
      {"imagefixtures", {"-v"}, "unknown option '-v'"},
      {"samplescene", {"--help-me"}, "unknown option '--help-me'"},
      {"packmaker", {"folder"}, "too few arguments"},
      {"oggtone", {"t.ogg", "44100", "2"}, "too few arguments"},
      {"luachunk", {"a.lua", "--name", "out"}, "unknown option '--name'"},
      {"fontmaker", {"font.ttf"}, "too few arguments"},
      {"textfixtures", {"a", "b", "c"}, "too many arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    TempFolder folder("tool-wrong");
    const ToolRun run = RunTool(c.tool, c.arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string(c.tool) + ": " + c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string("usage: ") + c.tool), std::string::npos) << run.err;
    EXPECT_TRUE(IsEmptyFolder(folder));
  }
}

TEST(ToolCommandLineTest, ValuesATonesCannotHaveAreRefusedBeforeAnythingIsEncoded) {
  struct Case {
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {{"t.ogg", "44100", "2", "1e12"}, "the seconds 1e12 is not between 0 and 600"},
      {{"t.ogg", "44100", "2", "inf"}, "the seconds 'inf' is not a number"},
      {{"t.ogg", "44100x", "2", "1"}, "the rate '44100x' is not a number"},
      {{"t.ogg", "100", "2", "1"}, "the rate 100 is not between 8000 and 192000"},
      {{"t.ogg", "44100", "0", "1"}, "the channels 0 is not between 1 and 8"},
      {{"t.ogg", "44100", "1.5", "1"}, "the rate and the channels are whole numbers"},
      {{"t.ogg", "8000", "1", "1", "9000"}, "the hz 9000 is not between 0 and 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TempFolder folder("tool-tone");
    const ToolRun run = RunTool("oggtone", c.arguments, folder);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(std::string("oggtone: ") + c.said), std::string::npos) << run.err;
    EXPECT_TRUE(IsEmptyFolder(folder));
  }
  TempFolder folder("tool-tone");
  EXPECT_EQ(RunTool("oggtone", {"t.ogg", "8000", "1", "0.1"}, folder).status, 0);
  EXPECT_TRUE(folder.Exists("t.ogg"));
}

// A full disk is no success: the bytes a tool writes may reach the disk
// only as its file closes, and a tool that did not look then said 0.
TEST(ToolCommandLineTest, AnOutputOnAFullDiskEndsWithOne) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no full device";
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"oggtone", {"/dev/full", "8000", "1", "0.1"}},
      {"luachunk", {"a.lua", "a", "/dev/full"}},
      {"cursormaker", {"/dev/full"}},
      {"packmaker", {"pack", "/dev/full"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    TempFolder folder("tool-full");
    folder.Write("a.lua", "return 1\n");
    folder.Write("pack/a.txt", "a");
    const ToolRun run = RunTool(c.tool, c.arguments, folder);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("/dev/full"), std::string::npos) << run.err;
    // a failed output is taken away only when it is a file of the tool's
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

// A folder with an entry that cannot be looked at (a link to itself) is
// named with why, not a crash.
TEST(ToolCommandLineTest, ThePackMakerNamesAnEntryItCannotLookAt) {
  TempFolder folder("tool-pack");
  folder.Write("pack/a.txt", "a");
  fs::create_symlink("loop", fs::path(folder.Path()) / "pack" / "loop");
  const ToolRun run = RunTool("packmaker", {"pack", "out.lvp"}, folder);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("packmaker: pack/loop: Too many levels of symbolic links"),
            std::string::npos)
      << run.err;
}

TEST(ToolCommandLineTest, ThePackMakerNamesAFolderThatIsNotThere) {
  TempFolder folder("tool-pack");
  const ToolRun run = RunTool("packmaker", {"nonexist", "out.lvp"}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("packmaker: nonexist: No such file or directory"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("255"), std::string::npos) << run.err;
  EXPECT_TRUE(IsEmptyFolder(folder));
}

TEST(ToolCommandLineTest, ThePainterToolsSayTheirOwnNames) {
  for (const char* tool : {"samplecreature", "samplematch3", "samplescene"}) {
    SCOPED_TRACE(tool);
    TempFolder folder("tool-paint");
    const ToolRun run = RunTool(tool, {"missing-folder"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(std::string(tool) + ": missing-folder/", 0), 0u) << run.err;
    EXPECT_TRUE(IsEmptyFolder(folder));
  }
}

}  // namespace
