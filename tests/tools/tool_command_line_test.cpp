// Every developer program says what it does for --help and refuses a call it
// cannot serve, without writing anything where it was not asked to.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/named_pipe_reader.h"
#include "support/temp_folder.h"

extern char** environ;

// The tools are built as the tests are: with a sanitizer's runtime, which
// reserves far more address space than a memory limit leaves and takes a
// failed allocation its own way, when the tests have one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOOLS_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOOLS_TEST_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Everything a pipe carries until its writers close it.
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

// What a tool runs under, beside its arguments: no file it writes may grow
// past `fileSize` bytes (a full disk), its address space may not pass
// `addressSpace` bytes (a machine out of memory), it may not run past
// `cpuSeconds` of processor time (a tool that would never end), and with
// `standardOutput` its standard output is that file instead of a pipe; with
// `readerGone` it is a pipe whose reader is gone ("tool | head -1" once
// head has ended).
struct ToolLimits {
  rlim_t fileSize = 0;      // 0: as the test has it
  rlim_t addressSpace = 0;  // 0: as the test has it
  rlim_t cpuSeconds = 0;    // 0: as the test has it
  const char* standardOutput = nullptr;
  bool readerGone = false;
};

// Runs a tool from tools' build folder with `arguments`, in `folder` as the
// current folder, and collects what it prints (through pipes, which no
// limit on file sizes cuts) and how it ended (128 + the signal for a
// signal).
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments, const TempFolder& folder,
                const ToolLimits& limits = {}) {
  const std::string program = std::string(TOOLS_BIN_DIR) + "/" + tool;
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string where = folder.Path();
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  ToolRun run;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return run;
  int outTo = out[1];
  if (limits.standardOutput != nullptr) {
    outTo = open(limits.standardOutput, O_WRONLY | O_CLOEXEC);
  } else if (int unread[2] = {-1, -1}; limits.readerGone && pipe2(unread, O_CLOEXEC) == 0) {
    close(unread[0]);
    outTo = unread[1];
  }
  // The child does only what is safe between fork and exec.
  const pid_t pid = outTo < 0 ? -1 : fork();
  if (pid == 0) {
    const auto limit = [](int resource, rlim_t bytes) {
      rlimit now{};
      getrlimit(resource, &now);
      const rlimit limited{bytes, now.rlim_max};
      return bytes == 0 || setrlimit(resource, &limited) == 0;
    };
    if (chdir(where.c_str()) == 0 && dup2(outTo, 1) == 1 && dup2(err[1], 2) == 2 &&
        limit(RLIMIT_FSIZE, limits.fileSize) && limit(RLIMIT_AS, limits.addressSpace) &&
        limit(RLIMIT_CPU, limits.cpuSeconds)) {
      execve(program.c_str(), argv.data(), environ);
    }
    _exit(127);
  }
  if (outTo != out[1] && outTo >= 0) close(outTo);
  close(out[1]);
  close(err[1]);
  std::thread errors([&] { run.err = ReadToEnd(err[0]); });
  run.out = ReadToEnd(out[0]);
  errors.join();
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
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
      {"luarun", {"--bogus", "a.lua"}, "unknown option '--bogus'"},
      {"luarun", {}, "no script is named"},
      {"luarun", {"--memory-limit=abc", "a.lua"}, "the memory limit 'abc' is not a whole number of bytes"},
      {"luarun", {"--memory-limit=-5", "a.lua"}, "the memory limit '-5' is not a whole number of bytes"},
      {"luarun", {"--memory-limit=0", "a.lua"}, "the memory limit '0' is not a whole number of bytes"},
      {"luarun", {"--memory-limit=99999999999999999999", "a.lua"},
       "the memory limit '99999999999999999999' is not a whole number of bytes"},
      {"luarun", {"--memory-limit=12k", "a.lua"}, "the memory limit '12k' is not a whole number of bytes"},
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

// The tools that write files, each with arguments that write into "out"
// (a file, or a folder made beforehand), and one output of a folder tool.
struct WritingTool {
  const char* tool;
  std::vector<std::string> arguments;
  const char* output;  // "out", or a file the tool writes into the folder "out"
  bool Folder() const { return std::string(output) != "out"; }
};

std::vector<WritingTool> WritingTools() {
  return {
      {"samplecursor", {"out"}, "out"},
      {"cursormaker", {"out"}, "out"},
      {"oggtone", {"out", "8000", "1", "0.1"}, "out"},
      {"packmaker", {"pack", "out"}, "out"},
      {"luachunk", {"a.lua", "a", "out"}, "out"},
      {"fontmaker", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "out"}, "out"},
      {"imagefixtures", {"out"}, "out/rgba_5x3.png"},
      {"displayfixtures", {"out"}, "out/display_bilinear_border.png"},
      {"textfixtures", {"out"}, "out/text_outline.png"},
      {"scenewinfixtures", {"out"}, "out/scenewin_fill_tinted.png"},
      {"samplescene", {"out"}, "out/background.png"},
      {"samplecreature", {"out"}, "out/creature.png"},
      {"samplematch3", {"out"}, "out/lock.png"},
  };
}

// The inputs the writing tools read.
void WriteInputs(const TempFolder& folder) {
  folder.Write("a.lua", "return 1\n");
  folder.Write("pack/a.txt", std::string(200, 'a'));
}

// The names in a folder and below it, each with its size.
std::map<std::string, std::uintmax_t> Listing(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? entry.file_size() : 0;
  return names;
}

// On a full disk (no file may grow past 64 bytes) a tool leaves what was
// there before: an old output keeps its bytes, no empty, partial or
// temporary file is left, and every output it could not write is named
// with the system's reason; the tool ends with 1.
TEST(ToolOutputTest, AFullDiskLeavesWhatWasThereAndNamesEveryFailure) {
  for (const WritingTool& t : WritingTools()) {
    SCOPED_TRACE(t.tool);
    TempFolder folder("tool-full-disk");
    WriteInputs(folder);
    const fs::path out = fs::path(folder.Path()) / "out";
    if (t.Folder()) {
      fs::create_directory(out);
    } else {
      folder.Write("out", "old");
    }
    const auto before = Listing(folder.Path());
    const ToolRun run = RunTool(t.tool, t.arguments, folder, {.fileSize = 64});
    EXPECT_EQ(run.status, 1) << run.err;
    if (!t.Folder()) {
      EXPECT_EQ(folder.Read("out"), "old");
      EXPECT_EQ(Listing(folder.Path()), before);
      EXPECT_NE(run.err.find(std::string(t.tool) + ": out: File too large"), std::string::npos) << run.err;
      continue;
    }
    // Some outputs are small enough to be written; each of the others is
    // named, and none is there in part.
    std::istringstream lines(run.err);
    int named = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string prefix = std::string(t.tool) + ": out/";
      ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
      ASSERT_GT(line.size(), prefix.size() + 16) << line;
      EXPECT_EQ(line.substr(line.size() - 16), ": File too large") << line;
      const std::string name = line.substr(prefix.size(), line.size() - prefix.size() - 16);
      EXPECT_FALSE(fs::exists(out / name)) << name;
      ++named;
    }
    EXPECT_GT(named, 0);
    for (const auto& [name, size] : Listing(out)) {
      // (one image fixture is an empty file on purpose)
      if (name.rfind("empty.", 0) != 0) {
        EXPECT_GT(size, 0u) << name;
      }
      EXPECT_EQ(name.find(".new."), std::string::npos) << name;
    }
  }
}

// An output that is a device is written into, never replaced or removed: a
// full device says so, and stays (a node of the test's own where it may
// make one).
TEST(ToolOutputTest, ADeviceNodeOutputIsWrittenIntoAndKept) {
  for (const WritingTool& t : WritingTools()) {
    SCOPED_TRACE(t.tool);
    TempFolder folder("tool-device");
    WriteInputs(folder);
    if (t.Folder()) fs::create_directory(fs::path(folder.Path()) / "out");
    const std::string path = folder / t.output;
    std::string named = t.output;
    std::vector<std::string> arguments = t.arguments;
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      // Without the right to make one, the system's own, for a file output.
      if (!fs::is_character_file("/dev/full") || t.Folder()) continue;
      named = "/dev/full";
      for (std::string& argument : arguments)
        if (argument == "out") argument = named;
    }
    const ToolRun run = RunTool(t.tool, arguments, folder);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(t.tool) + ": " + named + ": No space left on device"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_character_file(named == "/dev/full" ? named : path));
  }
}

// An output that is a named pipe nobody reads is refused at once, named
// with why, and stays a pipe: the tool never waits for a reader.
TEST(ToolOutputTest, ANamedPipeOutputNobodyReadsIsRefusedWithoutWaiting) {
  for (const WritingTool& t : WritingTools()) {
    SCOPED_TRACE(t.tool);
    TempFolder folder("tool-pipe");
    WriteInputs(folder);
    if (t.Folder()) fs::create_directory(fs::path(folder.Path()) / "out");
    const std::string path = folder / t.output;
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    ToolRun run;
    EXPECT_TRUE(test_support::EndsWithoutWaitingToWrite(
        path, [&] { run = RunTool(t.tool, t.arguments, folder); }, std::chrono::seconds(20)));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(t.tool) + ": " + t.output +
                           ": No such device or address: a named pipe that nobody reads"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_fifo(path));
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

// A file that is not a font is said to be what it is, not a file that
// cannot be read.
TEST(ToolCommandLineTest, TheFontMakerSaysWhatIsWrongWithItsFont) {
  TempFolder folder("tool-font");
  folder.Write("text.ttf", "not a font at all, only text\n");
  folder.Write("empty.ttf", "");
  fs::create_directory(fs::path(folder.Path()) / "folder.ttf");
  const struct {
    const char* font;
    const char* said;
  } cases[] = {
      {"text.ttf", "fontmaker: text.ttf: not a font (a format FreeType does not read)\n"},
      {"empty.ttf", "fontmaker: empty.ttf: the file is empty, not a font\n"},
      {"gone.ttf", "fontmaker: gone.ttf: No such file or directory\n"},
      {"folder.ttf", "fontmaker: folder.ttf: Is a directory\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool("fontmaker", {c.font, "out.mvec"}, folder);
    EXPECT_EQ(run.status, 1) << c.font;
    EXPECT_EQ(run.err, c.said);
    EXPECT_FALSE(folder.Exists("out.mvec"));
  }
}

// The characters a summary names: "U+0259" and each run "U+0250-U+036F" of
// the lines after its first one, down to the next line of the tool's own.
std::vector<std::pair<uint32_t, uint32_t>> NamedCharacters(const std::string& out, const std::string& heading) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  const size_t start = out.find(heading);
  if (start == std::string::npos) return runs;
  std::istringstream lines(out.substr(out.find('\n', start) + 1));
  for (std::string line; std::getline(lines, line) && line.rfind("fontmaker:", 0) != 0;) {
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      unsigned first = 0, last = 0;
      const int read = std::sscanf(word.c_str(), "U+%X-U+%X", &first, &last);
      if (read >= 1) runs.emplace_back(first, read == 2 ? last : first);
    }
  }
  return runs;
}

// The font maker names each character of its font that the image leaves
// out, so that an author learns which letters the game cannot show: those
// outside its ranges (the schwa, the Cyrillic past U+045F, an arrow, a
// Hebrew letter), never one inside them; its usage says the ranges.
TEST(ToolCommandLineTest, TheFontMakerNamesTheCharactersItLeavesOut) {
  TempFolder folder("tool-font-ranges");
  const ToolRun run = RunTool("fontmaker", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "out.mvec"}, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto named = NamedCharacters(run.out, "outside the image's ranges and are left out:");
  ASSERT_FALSE(named.empty()) << run.out;
  const auto isNamed = [&named](uint32_t code) {
    for (const auto& [first, last] : named)
      if (code >= first && code <= last) return true;
    return false;
  };
  const struct {
    uint32_t code;
    const char* what;
    bool leftOut;
  } cases[] = {
      {0x0259, "schwa", true},          {0x0460, "Cyrillic omega", true},
      {0x2190, "leftwards arrow", true}, {0x05D0, "Hebrew alef", true},
      {0x0041, "A", false},             {0x00E9, "e acute", false},
      {0x03A9, "Greek omega", false},   {0x20AC, "euro sign", false},
      {0x045F, "Cyrillic dzhe", false}, {0x2122, "trade mark sign", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isNamed(c.code), c.leftOut) << c.what << "\n" << run.out;
  const ToolRun help = RunTool("fontmaker", {"--help"}, folder);
  for (const char* range : {"U+00A0-U+024F", "U+0370-U+03FF", "U+0400-U+045F", "U+2010-U+205E",
                            "U+20A0-U+20BF", "U+2100-U+2183"})
    EXPECT_NE(help.out.find(range), std::string::npos) << range << " not in\n" << help.out;
}

// A folder where a file is read (or written) is named with the system's
// reason, and nothing is written.
TEST(ToolCommandLineTest, AFolderWhereAFileBelongsIsNamed) {
  struct Case {
    const char* tool;
    std::vector<std::string> arguments;
    const char* said;
  };
  const Case cases[] = {
      {"luachunk", {"folder", "a", "out"}, "luachunk: folder: Is a directory\n"},
      {"luarun", {"folder"}, "cannot read folder: Is a directory\n"},
      {"cursormaker", {"folder"}, "cursormaker: folder: Is a directory\n"},
      {"oggtone", {"folder", "8000", "1", "0.1"}, "oggtone: folder: Is a directory\n"},
      {"packmaker", {"a.lua", "out"}, "packmaker: a.lua: not a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    TempFolder folder("tool-folder");
    WriteInputs(folder);
    fs::create_directory(fs::path(folder.Path()) / "folder");
    const auto before = Listing(folder.Path());
    const ToolRun run = RunTool(c.tool, c.arguments, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.said);
    EXPECT_EQ(Listing(folder.Path()), before);
  }
}

// Under a limit on its address space a tool does its work or ends with 1
// and says why, never by a signal: memory that runs out in its own code,
// in the engine's or in a library's, before its first output or between
// two, in any thread.
TEST(ToolFailureTest, UnderAMemoryLimitAToolEndsWithWordsNotASignal) {
#ifdef TOOLS_TEST_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime cannot start under a memory limit";
#endif
  std::vector<WritingTool> tools = WritingTools();
  tools.push_back({"luarun", {"a.lua"}, "out"});
  for (const WritingTool& t : tools) {
    for (const rlim_t megabytes : {8, 12, 16, 24, 40}) {
      SCOPED_TRACE(std::string(t.tool) + " in " + std::to_string(megabytes) + " MB");
      TempFolder folder("tool-memory");
      WriteInputs(folder);
      if (t.Folder()) fs::create_directory(fs::path(folder.Path()) / "out");
      const ToolRun run = RunTool(t.tool, t.arguments, folder, {.addressSpace = megabytes << 20});
      EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status << " " << run.err;
      if (run.status == 0) continue;
      // (the Lua runner says what its Lua says, as a script's error)
      const std::string says = std::string(t.tool) == "luarun" ? "" : std::string(t.tool) + ": ";
      EXPECT_EQ(run.err.rfind(says, 0), 0u) << run.err;
      EXPECT_GT(run.err.size(), says.size() + 1) << run.err;
      for (const auto& [name, size] : Listing(folder.Path())) EXPECT_EQ(name.find(".new."), std::string::npos) << name;
    }
  }
}

// A standard output that cannot take what a tool prints (its --help, its
// summary, a script's print) is named with the system's reason, and the
// tool ends with 1, never by a signal: a full device, and a pipe whose
// reader is gone ("| head -1"). The reason holds also where a script met
// the failure first, flushing the output itself, and went on.
TEST(ToolOutputTest, AStandardOutputThatCannotBeWrittenIsNamed) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no full device";
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
  };
  std::vector<Case> cases = {{"packmaker", {"pack", "out"}},
                             {"fontmaker", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "out"}},
                             {"luarun", {"print.lua"}},
                             {"luarun", {"flush.lua"}}};
  for (const char* tool : kTools) cases.push_back({tool, {"--help"}});
  const struct {
    ToolLimits output;
    const char* reason;
  } outputs[] = {{{.standardOutput = "/dev/full"}, "No space left on device"},
                 {{.readerGone = true}, "Broken pipe"}};
  for (const auto& output : outputs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.tool + " " + c.arguments.front() + ": " + output.reason);
      TempFolder folder("tool-stdout");
      WriteInputs(folder);
      folder.Write("print.lua", "for i = 1, 20000 do print('line ' .. i) end\n");
      folder.Write("flush.lua", "io.write('line\\n')\nio.stdout:flush()\n");
      const ToolRun run = RunTool(c.tool, c.arguments, folder, output.output);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.tool + ": standard output: " + output.reason + "\n");
    }
  }
}

// A script that prints for ever to a pipe whose reader is gone, or to a full
// device, ends at the first print that finds its output failed, with 1 and
// the reason, as the signal for the pipe would have ended it but with words
// (a processor-time limit ends it otherwise).
TEST(ToolOutputTest, AScriptPrintingForEverEndsWhenItsOutputFails) {
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no full device";
  const struct {
    ToolLimits output;
    const char* reason;
  } outputs[] = {{{.cpuSeconds = 60, .standardOutput = "/dev/full"}, "No space left on device"},
                 {{.cpuSeconds = 60, .readerGone = true}, "Broken pipe"}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.reason);
    TempFolder folder("tool-print-for-ever");
    folder.Write("forever.lua", "while true do print('line') end\n");
    const ToolRun run = RunTool("luarun", {"forever.lua"}, folder, output.output);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("luarun: standard output: ") + output.reason + "\n");
  }
}

// A script that writes past the limit on file sizes (ulimit -f) sees its
// write fail with the system's reason, as any failed write, and its error
// ends the Lua runner with 1 and the reason, never by a signal.
TEST(ToolOutputTest, AScriptWritingPastTheFileSizeLimitSeesTheWriteFail) {
  TempFolder folder("tool-file-size");
  folder.Write("big.lua", "local f = assert(io.open('big', 'w'))\n"
                          "local wrote, why = f:write(string.rep('x', 100000))\n"
                          "print('write', wrote, why)\n"
                          "assert(wrote, why)\n");
  const ToolRun run = RunTool("luarun", {"big.lua"}, folder, {.fileSize = 4096});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "write\tnil\tFile too large\n");
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
}

// An output that is a link to no file yet stays a link: the tool makes the
// file it leads to. A link that leads where no file can be made is named
// with where it leads, and stays. (The tools that write into a folder
// write as the others do, or as textfixtures does through the memory
// display's pictures: one of them stands for all.)
TEST(ToolOutputTest, ADanglingLinkOutputStaysALinkToTheFileWritten) {
  for (const WritingTool& t : WritingTools()) {
    if (t.Folder() && std::string(t.tool) != "textfixtures") continue;
    SCOPED_TRACE(t.tool);
    TempFolder folder("tool-link");
    WriteInputs(folder);
    if (t.Folder()) fs::create_directory(fs::path(folder.Path()) / "out");
    const fs::path link = folder / t.output;
    fs::create_symlink(folder / "made", link);
    const ToolRun run = RunTool(t.tool, t.arguments, folder);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(folder.Exists("made"));
  }
  TempFolder folder("tool-link");
  fs::create_symlink("missing/out.cpp", fs::path(folder.Path()) / "out");
  const ToolRun run = RunTool("cursormaker", {"out"}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "cursormaker: out: No such file or directory (the link leads to ./missing/out.cpp)\n");
  EXPECT_TRUE(fs::is_symlink(fs::path(folder.Path()) / "out"));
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
