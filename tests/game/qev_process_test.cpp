// The game's executable as a player starts it: one copy per installation,
// and the exit codes of the early ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/silent_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class QevProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("qev-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "user");
    fs::create_directories(mRoot / "common");
  }
  void TearDown() override { fs::remove_all(mRoot); }

  // Starts the game; its standard error goes to `errorFile` and its
  // standard output to `outputFile` when they are named.
  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
              const fs::path& errorFile = {}, const fs::path& outputFile = {}) {
    std::vector<std::string> env = extraEnv;
    env.insert(env.end(), {"ENGINE_WINDOW_BACKEND=memory",
                                 "ENGINE_USER_DIR=" + (mRoot / "user").string(),
                                 "ENGINE_COMMON_DIR=" + (mRoot / "common").string(),
                                 "ENGINE_DESKTOP_DIR=" + (mRoot / "user").string(),
                                 // The one-copy lock lies in the test's own folder: copies that other
                                 // tests run at the same time are no copies of this one.
                                 "XDG_RUNTIME_DIR=" + mRoot.string(),
                                 "ASAN_OPTIONS=detect_leaks=1"});
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{QEV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (mCloseOutputs) {
      posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, STDERR_FILENO);
    }
    if (!errorFile.empty())
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!outputFile.empty())
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (mOutputFd >= 0) posix_spawn_file_actions_adddup2(&actions, mOutputFd, STDOUT_FILENO);
    if (!mStartFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, mStartFolder.c_str());
    // The child takes the limits on file sizes and open files the test has
    // as it starts; short of descriptors, it starts with its standard three
    // alone, so that the numbers it may open are known.
    rlimit sizes{};
    getrlimit(RLIMIT_FSIZE, &sizes);
    if (mFileSizeLimit > 0) {
      const rlimit limited{mFileSizeLimit, sizes.rlim_max};
      setrlimit(RLIMIT_FSIZE, &limited);
    }
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    if (mDescriptorLimit > 0) {
      posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
      const rlimit limited{mDescriptorLimit, descriptors.rlim_max};
      setrlimit(RLIMIT_NOFILE, &limited);
    }
    // The signals the game handles start from their defaults, whatever the
    // test's own launcher ignores, except those the test has the game's
    // launcher ignore (the child takes an ignored signal as it is).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    std::vector<std::pair<int, struct sigaction>> before;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
      if (std::find(mIgnoredSignals.begin(), mIgnoredSignals.end(), signal) ==
          mIgnoredSignals.end()) {
        sigaddset(&defaults, signal);
        continue;
      }
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      before.emplace_back(signal, ignore);
      sigaction(signal, &ignore, &before.back().second);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask the game starts with: the test's own, or the signals its
    // launcher leaves blocked.
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (!mBlockedSignals.empty()) {
      sigset_t blocked;
      sigemptyset(&blocked);
      for (const int signal : mBlockedSignals) sigaddset(&blocked, signal);
      posix_spawnattr_setsigmask(&attributes, &blocked);
      flags |= POSIX_SPAWN_SETSIGMASK;
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = 0;
    const int failed =
        posix_spawn(&pid, QEV_PROGRAM, &actions, &attributes, argp.data(), envp.data());
    for (const auto& [signal, action] : before) sigaction(signal, &action, nullptr);
    posix_spawnattr_destroy(&attributes);
    setrlimit(RLIMIT_FSIZE, &sizes);
    setrlimit(RLIMIT_NOFILE, &descriptors);
    posix_spawn_file_actions_destroy(&actions);
    return failed != 0 ? -1 : pid;
  }

  // Whether the process ignores the signal (its "SigIgn" mask).
  static bool Ignores(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigIgn:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
  }

  // Whether the process has a handler of its own for the signal (its
  // "SigCgt" mask).
  static bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("SigCgt:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    return false;
  }

  // The CPU time the process's main thread has used, in milliseconds.
  static long MainThreadCpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // state, ppid, ..., utime is the 12th field after the name, stime the 13th
    for (int i = 1; i <= 13 && fields >> field; ++i) {
      if (i == 12) utime = std::stol(field);
      if (i == 13) stime = std::stol(field);
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
  }

  // The exit code, or -1000 when the process did not end in time.
  static int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1000;
  }

  // WaitFor, and a process that did not end in time is killed and reaped.
  static int WaitOrKill(pid_t pid, std::chrono::milliseconds limit) {
    const int code = WaitFor(pid, limit);
    if (code == -1000) {
      kill(pid, SIGKILL);
      WaitFor(pid, std::chrono::seconds(10));
    }
    return code;
  }

  // Whether `text` showed in `output` (the game's standard output) within
  // `limit`.
  static bool OutputShows(const fs::path& output, const std::string& text,
                          std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (FileText(output).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Whether the sample said "title shown": its start has run its course,
  // and a close from now on is an ordinary one (a loaded machine may take
  // many seconds to get there).
  static bool TitleShown(const fs::path& output) {
    return OutputShows(output, "sample: title shown\n", std::chrono::seconds(60));
  }

  std::string Log() const { return FileText(mRoot / "user" / "logfile.txt"); }

  bool LogShows(const std::string& line, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool LogShowsStartUp(std::chrono::milliseconds limit) { return LogShows("version", limit); }

  fs::path mRoot;
  // Whether the game starts with its standard output and error closed.
  bool mCloseOutputs = false;
  // The largest file the game may write, in bytes; 0 for the test's own.
  rlim_t mFileSizeLimit = 0;
  // What the game's standard output is when not -1 (a pipe's end).
  int mOutputFd = -1;
  // The game's limit on open files; 0 for the test's own.
  rlim_t mDescriptorLimit = 0;
  // The signals the game's launcher ignores ("nohup" ignores SIGHUP).
  std::vector<int> mIgnoredSignals;
  // The signals the game's launcher leaves blocked in the mask the game
  // inherits.
  std::vector<int> mBlockedSignals;
  // The folder the game is started in; empty for the test's own.
  fs::path mStartFolder;
};

TEST_F(QevProcessTest, ASecondCopyExitsAtOnceAndTheFirstRunsOn) {
  const std::string sample = std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample";
  const pid_t first = Start({sample});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(LogShowsStartUp(std::chrono::seconds(20)));
  const fs::path errors = mRoot / "second-stderr.txt";
  const pid_t second = Start({sample}, {}, errors);
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitFor(second, std::chrono::seconds(20)), 0);
  EXPECT_EQ(FileText(errors),
            "A copy of this program is already running (one runs at a time; --multiple starts "
            "more): its window is brought to the front, and this copy ends\n");
  EXPECT_EQ(WaitFor(first, std::chrono::milliseconds(200)), -1000) << "the first copy ended";
  kill(first, SIGKILL);
  WaitFor(first, std::chrono::seconds(10));
}

// SIGTERM and SIGINT are close requests: the game shuts down in order and
// exits with 0.
TEST_F(QevProcessTest, TerminationSignalsCloseTheGameCleanly) {
  for (const int signal : {SIGTERM, SIGINT}) {
    std::filesystem::remove(mRoot / "user" / "logfile.txt");
    const fs::path output = mRoot / "stdout.txt";
    const pid_t pid =
        Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"}, {}, {}, output);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(TitleShown(output)) << Log();
    kill(pid, signal);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0) << signal;
    const std::string log = Log();
    const std::size_t asked = log.find("Close requested by a signal");
    const std::size_t core = log.find("Framework core destroyed");
    const std::size_t renderer = log.find("Renderer destroyed");
    ASSERT_NE(asked, std::string::npos) << log;
    ASSERT_NE(core, std::string::npos) << log;
    ASSERT_NE(renderer, std::string::npos) << log;
    EXPECT_LT(asked, core);
    EXPECT_LT(core, renderer);
  }
}

// A copy of the sample with one script replaced still closes on SIGTERM: a
// quit script that does not leave is overruled a few seconds after the
// signal, seconds of the time the game runs: a game stopped as it closes
// (SIGSTOP or Ctrl+Z after the signal, a lid shut during a logout) for
// longer than the limit goes on closing in order when it goes on, and is
// not ended at once as one that overran.
TEST_F(QevProcessTest, SigtermEndsTheGameWhateverItsScriptsDo) {
  const struct {
    const char* script;
    const char* text;
    const char* logLine;
  } cases[] = {
      {"scripts/quit.lua", "if sample then sample.note('staying') end", "did not close within"},
  };
  for (const auto& c : cases) {
    const fs::path game = mRoot / "game";
    fs::remove_all(game);
    fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
    std::ofstream(game / "assets" / c.script, std::ios::trunc) << c.text << "\n";
    fs::remove(mRoot / "user" / "logfile.txt");
    const fs::path output = mRoot / "stdout.txt";
    const pid_t pid = Start({"--multiple", "-wd=" + game.string()}, {}, {}, output);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(TitleShown(output)) << c.script << "\n" << Log();
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(6));  // longer than the limit of 5 s
    kill(pid, SIGCONT);
    const int code = WaitOrKill(pid, std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << c.script;
    const std::string log = Log();
    EXPECT_NE(log.find(c.logLine), std::string::npos) << c.script << "\n" << log;
    EXPECT_EQ(log.find("did not end within"), std::string::npos) << log;
    EXPECT_NE(log.find("Renderer destroyed"), std::string::npos) << c.script << "\n" << log;
  }
}

// A "-wnd=" naming no window ends the game with -1, saying why; a game
// folder whose name holds "-wnd=" names no host window at all.
TEST_F(QevProcessTest, AHostWindowSwitchNamingNoWindowExitsWithMinusOne) {
  const fs::path errors = mRoot / "stderr.txt";
  for (const char* value : {"-wnd=0", "-wnd=zz", "-wnd=12345"}) {
    const pid_t pid = Start({value}, {}, errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 255) << value;
    EXPECT_EQ(FileText(errors),
              "\"" + std::string(value) + "\" names no window the game can live in: the game ends\n");
  }
  const fs::path game = mRoot / "games-wnd=1" / "game";
  fs::create_directories(game);
  const pid_t pid = Start({"-wd=" + game.string()}, {}, errors);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 1);
  EXPECT_NE(FileText(errors).find("No game to play in \"" + game.string() + "\""),
            std::string::npos)
      << FileText(errors);
}

// The sample game plays its start tone through SDL audio: with SDL's disk
// driver the mixed output lands in a file, which must hold sound, not just
// silence.
TEST_F(QevProcessTest, TheSampleGamePlaysItsStartToneThroughSdlAudio) {
  const fs::path output = mRoot / "audio.raw";
  const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"},
                          {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=disk",
                           "SDL_DISKAUDIOFILE=" + output.string()});
  ASSERT_GT(pid, 0);
  bool heard = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!heard && std::chrono::steady_clock::now() < end) {
    std::ifstream file(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (char byte : bytes)
      if (byte != 0) {
        heard = true;
        break;
      }
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  WaitFor(pid, std::chrono::seconds(10));
  EXPECT_TRUE(heard) << "only silence was written";
  std::stringstream log;
  log << std::ifstream(mRoot / "user" / "logfile.txt").rdbuf();
  EXPECT_NE(log.str().find("Sound manager started"), std::string::npos) << log.str();
}

// The sample's music is heard through SDL audio: the disk driver's output
// holds a whole second of sound after the start tone (which is far
// shorter), however late a loaded machine brings the game up.
TEST_F(QevProcessTest, TheSampleGamesMusicIsHeardThroughSdlAudio) {
  const fs::path output = mRoot / "music.raw";
  const pid_t pid = Start(
      {"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"},
      {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + output.string()});
  ASSERT_GT(pid, 0);
  // Blocks of a quarter second (44100 frames of 4 bytes a second); a block
  // is loud when most of its samples are well above silence.
  constexpr std::size_t kBlock = 44100;
  std::size_t scanned = 0, loudRun = 0;
  bool heard = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  while (!heard && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream file(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    for (; !heard && scanned + kBlock <= bytes.size(); scanned += kBlock) {
      std::size_t loud = 0;
      for (std::size_t at = scanned; at < scanned + kBlock; at += 2) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                                (static_cast<uint8_t>(bytes[at + 1]) << 8));
        if (sample > 1000 || sample < -1000) ++loud;
      }
      loudRun = loud > kBlock / 2 / 4 ? loudRun + 1 : 0;
      heard = loudRun >= 4;
    }
  }
  kill(pid, SIGKILL);
  WaitFor(pid, std::chrono::seconds(10));
  EXPECT_TRUE(heard) << "no second of music in " << scanned << " bytes";
}

// A copy of the game in `source` (below the source tree) in the scratch
// folder, with the given script files replaced (paths below "assets/");
// answers the "-wd=" switch.
std::string CopyGameWith(const fs::path& root, const std::string& source,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path game = root / "game";
  fs::remove_all(game);
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / source, game, fs::copy_options::recursive);
  for (const auto& [path, text] : files)
    std::ofstream(game / "assets" / path, std::ios::binary) << text;
  return "-wd=" + game.string();
}

std::string CopySampleWith(const fs::path& root,
                           const std::vector<std::pair<std::string, std::string>>& files) {
  return CopyGameWith(root, "sample", files);
}

std::string SampleScript(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(fs::path(ENGINE_SOURCE_DIR) / "sample" / "assets" / path, std::ios::binary)
              .rdbuf();
  return text.str();
}

// A script that never returns does not keep the game from closing: the
// termination signal stops it, the log names it, and the game closes cleanly.
// That holds for a script of the game's main Lua state and for a scene
// object's own script, which runs in a Lua state of its own.
TEST_F(QevProcessTest, AScriptThatNeverReturnsIsStoppedWhenTheGameIsAskedToClose) {
  const std::string mainLoop = SampleScript("scripts/mainloop.lua");
  std::string title = SampleScript("scenes/title.lua");
  const std::string runsLabel = "    SpriteText{\n      name = \"runslabel\",";
  ASSERT_NE(title.find(runsLabel), std::string::npos);
  title.insert(
      title.find(runsLabel),
      "    SpriteObject{ name = \"busy\", include = \"scripts/busy.lua\", play = \"Spin\" },\n");
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    const char* stopped;
  } cases[] = {
      {"main loop",
       {{"scripts/mainloop.lua", "print('spinning')\nlocal n = 0\nwhile true do n = n + 1 end\n"}},
       "scripts/mainloop.lua"},
      {"timer callback",
       {{"scripts/mainloop.lua",
         "hadex.StartTimer(100, function() print('spinning') while true do pcall(function() "
         "repeat until false end) end end)\n" +
             mainLoop}},
       "scripts/mainloop.lua"},
      {"scene object's own script",
       {{"scenes/title.lua", title},
        {"scripts/busy.lua",
         "function Spin()\n  print('spinning')\n  local n = 0\n"
         "  while true do n = n + 1 end\nend\n"}},
       "scripts/busy.lua"},
  };
  for (const auto& c : cases) {
    fs::remove(mRoot / "user" / "logfile.txt");
    const fs::path output = mRoot / "stdout.txt";
    const pid_t pid = Start({"--multiple", CopySampleWith(mRoot, c.files)}, {}, {}, output);
    ASSERT_GT(pid, 0);
    // The script says when it starts to spin (a loaded machine may take many
    // seconds to get there); it is closed while it spins.
    if (!OutputShows(output, "spinning\n", std::chrono::seconds(60))) {
      kill(pid, SIGKILL);
      WaitFor(pid, std::chrono::seconds(10));
      FAIL() << c.label << ": the script never spun\n" << FileText(output) << Log();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, SIGTERM);
    const int code = WaitOrKill(pid, std::chrono::seconds(15));
    EXPECT_EQ(code, 0) << c.label << "\n" << Log();
    EXPECT_NE(Log().find(std::string("Script stopped: \"") + c.stopped + "\""), std::string::npos)
        << c.label << "\n"
        << Log();
    EXPECT_NE(Log().find("Framework core destroyed"), std::string::npos) << c.label;
  }
}

// A game whose globals refuse names nobody declared (the usual "strict"
// globals: both setting and reading such a name raise) closes on SIGTERM as
// any other: the engine's own globals of the layer it opens and of its quit
// script are no names of the game's, and the quit script runs and ends the
// game with its own code.
TEST_F(QevProcessTest, AGameWithStrictGlobalsClosesOnSigtermThroughItsQuitScript) {
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid = Start(
      {"--multiple",
       CopyGameWith(
           mRoot, "examples/smallest",
           {{"scripts/mainloop.lua",
             "hadex.SetDisplay(320, 240, false)\n"
             "setmetatable(_G, {\n"
             "  __newindex = function(t, k) error('no new globals: ' .. tostring(k), 2) end,\n"
             "  __index = function(t, k) error('no such global: ' .. tostring(k), 2) end,\n"
             "})\n"
             "hadex.StartTimer(10, function() print('strict: shown') return false end)\n"
             "DoModal('scenes/hello.lua')\n"},
            {"scripts/quit.lua", "print('strict: quitting')\nplatform.Exit(0)\n"}})},
      {}, {}, output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(OutputShows(output, "strict: shown\n", std::chrono::seconds(60))) << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_NE(FileText(output).find("strict: quitting\n"), std::string::npos)
      << FileText(output) << Log();
  EXPECT_NE(Log().find("Framework core destroyed"), std::string::npos) << Log();
}

// A script that hands the engine a text of 2 GiB (string.rep at its
// largest), more than an engine string holds, hears it as its own error, in
// words (from value.SetString too); an error raised with that text is
// named, cut; the game ends as it should, with nothing thrown past the
// scripts.
TEST_F(QevProcessTest, ATextOfTwoGigabytesHandedToTheEngineIsTheScriptsError) {
  const fs::path game = mRoot / "game";
  fs::remove_all(game);
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "examples" / "smallest", game,
           fs::copy_options::recursive);
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "tests" / "game" / "hostile", game,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path output = mRoot / "stdout.txt";
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid =
      Start({"--multiple", "-wd=" + game.string(), "options=huge_text=1"}, {}, errors, output);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(120)), 0) << FileText(errors) << Log();
  const std::string printed = FileText(output);
  const size_t said = printed.find("huge: DebugOut false scripts/mainloop.lua:");
  ASSERT_NE(said, std::string::npos) << printed;
  EXPECT_NE(
      printed.find(": DebugOut: a text of 2147483664 bytes is longer than the engine's strings "
                   "hold (2147483646 bytes at most)\n",
                   said),
      std::string::npos)
      << printed;
  // The value package raises it as every call of the engine does.
  const size_t set = printed.find("huge: SetString false scripts/mainloop.lua:");
  ASSERT_NE(set, std::string::npos) << printed;
  EXPECT_NE(
      printed.find(": SetString: a text of 2147483664 bytes is longer than the engine's strings "
                   "hold (2147483646 bytes at most)\n",
                   set),
      std::string::npos)
      << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_NE(FileText(errors).find("a [... the text goes on: 2147483664 bytes in all] (timer "),
            std::string::npos)
      << FileText(errors).substr(0, 300);
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// A game stopped (Ctrl+Z) for longer than a script may run, then closed as
// it goes on (a shell's "kill %1" sends SIGTERM, then SIGCONT): the time it
// stood still is no stall of a script. The game closes cleanly and blames
// no script.
TEST_F(QevProcessTest, AGameStoppedAndThenClosedBlamesNoScript) {
  // A timer runs a script for about 0.15 s at a go (as a slow machine
  // might), saying when it starts: the game is stopped just after that, in
  // the middle of it, and goes on with it as it resumes. (The script counts
  // the calls it makes in its first 0.15 s and makes as many each time
  // after: the clock runs on while the game is stopped, its work does not.
  // The work is short beside the watchdog's second, so that a machine
  // busier later than at the count still finishes it well within.)
  const std::string busy =
      "local calls\n"
      "local function Busy()\n"
      "  print('busy')\n"
      "  if calls == nil then\n"
      "    local start = platform.GetTime()\n"
      "    calls = 0\n"
      "    while platform.GetTime() - start < 150 do calls = calls + 1 end\n"
      "  else\n"
      "    for i = 1, calls do platform.GetTime() end\n"
      "  end\n"
      "  hadex.StartTimer(20, Busy)\n"
      "end\n"
      "hadex.StartTimer(20, Busy)\n";
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid = Start(
      {"--multiple", CopySampleWith(mRoot, {{"scripts/mainloop.lua",
                                              busy + SampleScript("scripts/mainloop.lua")}})},
      {}, {}, output);
  ASSERT_GT(pid, 0);
  const auto busyRuns = [&] { return Occurrences(FileText(output), "busy\n"); };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (busyRuns() < 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(busyRuns(), 2) << Log();
  for (const int before = busyRuns(); busyRuns() == before && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Stopped once for longer than a script may run, then again and again
  // for a little less, going on only for moments between; closed while it
  // stands still.
  for (const int ms : {2500, 1200, 1200, 1200, 1200}) {
    kill(pid, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  kill(pid, SIGTERM);
  kill(pid, SIGCONT);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_EQ(Log().find("Script stopped"), std::string::npos) << Log();
  EXPECT_NE(Log().find("Framework core destroyed"), std::string::npos) << Log();
}


// A main loop script that cannot load, fails (as it starts, in a script it
// runs, after it has waited) or ends with no screen open ends no game: the
// error is named once with its file (and line where there is one), the game
// says once that the main loop is over and that it waits until its window
// is closed, and the close request ends it as always, with 0 (also when the
// quit script asks for another exit code).
TEST_F(QevProcessTest, AMainLoopScriptThatFailsOrEndsLeavesTheGameWaitingToBeClosed) {
  const std::string failed =
      "The main loop script \"scripts/mainloop.lua\" failed and nothing is left to show: the game "
      "waits until its window is closed";
  const std::string ended =
      "The main loop script \"scripts/mainloop.lua\" ended and nothing is left to show: the game "
      "waits until its window is closed";
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    const char* reported;  // the error, or null
    const std::string& end;
  } cases[] = {
      {"syntax error", {{"scripts/mainloop.lua", "local a = 1\nlocal b = = 2\n"}},
       "scripts/mainloop.lua:2: unexpected symbol", failed},
      {"runtime error", {{"scripts/mainloop.lua", "local t\n\nt.field = 1\n"}},
       "scripts/mainloop.lua:3: attempt to index", failed},
      {"error called", {{"scripts/mainloop.lua", "error(\"no garden today\")\n"}},
       "scripts/mainloop.lua:1: no garden today", failed},
      {"binary file",
       {{"scripts/mainloop.lua", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18)}},
       "scripts/mainloop.lua", failed},
      {"error in a script it runs",
       {{"scripts/mainloop.lua", "dofile(\"scripts/w.lua\")\nFail()\n"},
        {"scripts/w.lua", "function Fail()\n  error(\"no way on\")\nend\n"}},
       "scripts/w.lua:2: no way on", failed},
      {"error after it waited", {{"scripts/mainloop.lua", "Yield(100)\nlocal t\nt.x = 1\n"}},
       "scripts/mainloop.lua:3: attempt to index", failed},
      {"no screen opened", {{"scripts/mainloop.lua", ""}}, nullptr, ended},
  };
  const fs::path errorFile = mRoot / "stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(mRoot / "user" / "logfile.txt");
    auto files = c.files;
    files.emplace_back("scripts/quit.lua", "platform.Exit(3)\n");
    const pid_t pid = Start({"--multiple", CopySampleWith(mRoot, files)}, {}, errorFile);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogShows(c.end, std::chrono::seconds(30))) << Log();
    // still there a while after
    EXPECT_EQ(WaitFor(pid, std::chrono::milliseconds(300)), -1000) << Log();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
    for (const std::string& said : {Log(), FileText(errorFile)}) {
      EXPECT_EQ(Occurrences(said, c.end), 1) << said;
      if (c.reported == nullptr) continue;
      const size_t first = said.find(c.reported);
      EXPECT_NE(first, std::string::npos) << said;
      // Once: the stack trace may follow it, the same error does not.
      if (std::string_view(c.reported).find(':') != std::string_view::npos) {
        EXPECT_EQ(said.find(c.reported, first + 1), std::string::npos) << said;
      }
    }
  }
}

// A scene manager script that is missing, empty or broken leaves the game
// without the command loop that runs everything: the game does not start,
// says why naming the file once, and ends with 1.
TEST_F(QevProcessTest, ASceneManagerScriptWithoutACommandLoopKeepsTheGameFromStarting) {
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    const char* removed;  // a file taken out of the copy, or null
    const char* reported;
  } cases[] = {
      {"no scene manager script", {}, "scripts/scenemanager.lua",
       "scripts/scenemanager.lua: the file cannot be read: No such file or directory"},
      {"empty scene manager script", {{"scripts/scenemanager.lua", ""}}, nullptr,
       "scripts/scenemanager.lua: the script defines no command loop"},
      {"scene manager script that does not compile",
       {{"scripts/scenemanager.lua", "this is not Lua (\n"}}, nullptr,
       "scripts/scenemanager.lua:1:"},
  };
  const fs::path errorFile = mRoot / "stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(mRoot / "user" / "logfile.txt");
    const std::string folder = CopySampleWith(mRoot, c.files);
    if (c.removed != nullptr) fs::remove(mRoot / "game" / "assets" / c.removed);
    const pid_t pid = Start({"--multiple", folder}, {}, errorFile);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 1) << Log();
    for (const std::string& said : {Log(), FileText(errorFile)}) {
      const size_t first = said.find(c.reported);
      EXPECT_NE(first, std::string::npos) << said;
      EXPECT_EQ(said.find(c.reported, first + 1), std::string::npos) << said;
    }
  }
}

// A main loop may end at once and leave its first screen to a timer it
// started: the game goes on and shows it, and ends cleanly when asked.
TEST_F(QevProcessTest, AScreenOpenedByATimerAfterTheMainLoopEndedKeepsTheGame) {
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid = Start(
      {"--multiple",
       CopyGameWith(mRoot, "examples/smallest",
                    {{"scripts/mainloop.lua",
                      "hadex.SetDisplay(640, 480, false)\n"
                      "hadex.StartTimer(300, function()\n"
                      "  print(\"timer: the screen opens\")\n"
                      "  scene.InjectCommand(\"DoModal('scenes/hello.lua')\")\n"
                      "  return false\n"
                      "end)\n"}})},
      {}, {}, output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(30))) << Log();
  // the timer's time and a few frames: a loaded machine may run the main
  // loop well after the core is made, so wait for the timer's line itself
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FileText(output).find("timer: the screen opens") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_EQ(Log().find("nothing is left to show"), std::string::npos) << Log();
  EXPECT_NE(FileText(output).find("timer: the screen opens"), std::string::npos) << Log();
}

// A main loop that leaves its first screen to a command it queued before it
// failed, or to a thread it started before it returned, leaves the game
// running: the error is named once, the screen opens and closes, and only
// then, with nothing left that could show another, the game says once that
// it waits until its window is closed; closing it ends the game with 0.
TEST_F(QevProcessTest, AMainLoopThatEndsLeavesTheGameToWhatItStarted) {
  const std::string popLater = "  hadex.StartTimer(200, function() PopModal() return false end)\n";
  const struct {
    const char* label;
    std::string mainLoop;
    const char* who;
    const char* error;  // the main loop's own error, or null
    const char* end;
  } cases[] = {
      {"a slip after queueing",
       "hadex.SetDisplay(640, 480, false)\n"
       "scene.InjectCommand(function()\n"
       "  print(\"command: the screen opens\")\n" +
           popLater +
           "  DoModal(\"scenes/hello.lua\")\n"
           "  print(\"command: the screen closed\")\n"
           "end)\n"
           "local t = nil\n"
           "local x = t.field\n",
       "command", "scripts/mainloop.lua:9: attempt to index local `t' (a nil value)",
       "The main loop script \"scripts/mainloop.lua\" failed and nothing is left to show"},
      {"a thread started",
       "hadex.SetDisplay(640, 480, false)\n"
       "gOpener = NewThread()\n"
       "gOpener.Start(function()\n"
       "  Yield(500)\n"
       "  print(\"thread: the screen opens\")\n" +
           popLater +
           "  DoModal(\"scenes/hello.lua\")\n"
           "  print(\"thread: the screen closed\")\n"
           "end)\n",
       "thread", nullptr,
       "The main loop script \"scripts/mainloop.lua\" ended and nothing is left to show"},
  };
  const fs::path output = mRoot / "stdout.txt";
  const fs::path errors = mRoot / "stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start({"--multiple", CopyGameWith(mRoot, "examples/smallest",
                                                        {{"scripts/mainloop.lua", c.mainLoop}})},
                            {}, errors, output);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogShows(c.end, std::chrono::seconds(60))) << Log();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
    const std::string who = c.who;
    EXPECT_EQ(FileText(output), who + ": the screen opens\n" + who + ": the screen closed\n");
    for (const std::string& said : {Log(), FileText(errors)}) {
      if (c.error != nullptr) {
        EXPECT_EQ(Occurrences(said, c.error), 1) << said;
      }
      EXPECT_EQ(Occurrences(said, c.end), 1) << said;
    }
  }
}

// Started with its standard output and error closed ("> &- 2>&-"), the game
// writes its words to nothing, not into a pipe of its own that it opened in
// their place: a close signal still ends a start that never returns within
// the limit, after an error line (one with a "q" in it) was written.
TEST_F(QevProcessTest, ClosedOutputsLeaveTheCloseLimitInPlace) {
  const std::string game =
      CopySampleWith(mRoot, {{"scripts/game/values.lua", "while true do end\n"}});
  mCloseOutputs = true;
  const pid_t pid = Start({"--multiple", game}, {"ENGINE_WINDOW_BACKEND=quq"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(20))) << Log();
  // The start spins: its thread has worked a second since (a loaded machine
  // may take long to get there).
  const long before = MainThreadCpuMs(pid);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (MainThreadCpuMs(pid) < before + 1000 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(15)), 1) << Log();
  EXPECT_NE(Log().find("The game did not end within 5000 ms of a close signal"), std::string::npos)
      << Log();
}

// A limit on the size of files (a log that outgrows it at once) makes the
// game's writes fail; the game plays on and ends cleanly when asked.
TEST_F(QevProcessTest, AFileSizeLimitFailsWritesInsteadOfEndingTheGame) {
  mFileSizeLimit = 1024;
  const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"});
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(LogShows("Switching current directory", std::chrono::seconds(20))) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the log meets the limit
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_LE(Log().size(), 1024u);
}

// A close signal at any moment of a start ends the game in order with 0: the
// handlers are in place before the game does anything else (its log has not
// started), and a start that finds the request gives up.
TEST_F(QevProcessTest, ASignalAtTheVeryStartClosesTheGameCleanly) {
  const struct {
    int signal;
    std::chrono::milliseconds afterCaught;
  } cases[] = {{SIGTERM, std::chrono::milliseconds(0)}, {SIGINT, std::chrono::milliseconds(150)}};
  for (const auto& c : cases) {
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"});
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Catches(pid, c.signal) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (c.afterCaught.count() == 0) {
      EXPECT_EQ(Log().find("version"), std::string::npos) << "the handler came after the start:\n"
                                                           << Log();
    }
    std::this_thread::sleep_for(c.afterCaught);
    kill(pid, c.signal);
    const int code = WaitOrKill(pid, std::chrono::seconds(20));
    EXPECT_EQ(code, 0) << c.signal << "\n" << Log();
    EXPECT_NE(Log().find("Close requested by a signal"), std::string::npos) << Log();
    EXPECT_NE(Log().find("Renderer destroyed"), std::string::npos) << Log();
  }
}

// A start that does not come to an end (its value definitions, run before
// the game's loop, never return) still ends within the 5 s after SIGTERM that
// the README promises, not by the signal: in order if it can, otherwise at
// the limit, saying so.
TEST_F(QevProcessTest, ASignalDuringALongStartEndsTheGameWithinTheLimit) {
  const std::string game =
      CopySampleWith(mRoot, {{"scripts/game/values.lua", "while true do end\n"}});
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid = Start({"--multiple", game}, {}, errors);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(20))) << Log();
  // The start spins: its thread has worked a second since (a loaded machine
  // may take long to get there).
  const long before = MainThreadCpuMs(pid);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (MainThreadCpuMs(pid) < before + 1000 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  const int code = WaitOrKill(pid, std::chrono::seconds(15));
  const auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_TRUE(code == 0 || code == 1) << code << "\n" << Log();
  EXPECT_LT(took, std::chrono::milliseconds(6500));
  if (code == 1) {
    const std::string said = "The game did not end within 5000 ms of a close signal";
    EXPECT_EQ(Occurrences(FileText(errors), said), 1) << FileText(errors);
    EXPECT_EQ(Occurrences(Log(), said), 1) << Log();
  }
}

// Without a sound device (ALSA finds none), and with no game beside the
// program (no "-wd=" names one), standard error has one line in words for
// each, with the reason and the folder searched, then the usage, and none of
// ALSA's own lines; the log has the same. A value of the engine's
// environment variables that the engine does not understand is named.
TEST_F(QevProcessTest, NoSoundDeviceNoGameAndMisspeltWordsAreSaidOnceInWords) {
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid =
      Start({"--multiple"},
            // The wait for the device is long enough for a busy machine's
            // ALSA to answer with its words, which this test reads.
            {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=alsa", "AUDIODEV=no_such_sound_device",
             "ENGINE_SOUND_WAIT=60000", "ENGINE_WINDOW_BACKEND=Memory",
             "ENGINE_FRAMES_DIR=" + (mRoot / "frames").string(), "ENGINE_FRAMES_COUNT=ten"},
            errors);
  ASSERT_GT(pid, 0);
  const int code = WaitOrKill(pid, std::chrono::seconds(30));
  EXPECT_EQ(code, 1) << "nothing to play in the executable's folder";
  const std::string terminal = FileText(errors);
  const std::string noGame = "No game to play in \"" +
                             fs::path(QEV_PROGRAM).parent_path().string() +
                             "\": it has no \"assets/scripts/mainloop.lua\"; name the game's "
                             "folder with -wd=<folder>\nusage: qev [-wd=<game folder>]";
  const std::string silent = "no sound device: the game runs without sound (";
  const std::string words[] = {
      "ENGINE_WINDOW_BACKEND=\"Memory\" is not understood (it takes sdl or memory): the backend "
      "is chosen as without it",
      "ENGINE_FRAMES_COUNT=\"ten\" is not understood (it takes a whole number from 1): 10 frame "
      "files are written"};
  EXPECT_EQ(Occurrences(terminal, noGame), 1) << terminal;
  EXPECT_EQ(Occurrences(terminal, silent), 1) << terminal;
  EXPECT_NE(terminal.find("Unknown PCM no_such_sound_device"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find(":(snd_"), std::string::npos) << "ALSA's own lines:\n" << terminal;
  EXPECT_EQ(terminal.find("mainloop.lua: the file cannot be read"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("string table"), std::string::npos)
      << "nothing unrelated to the missing game:\n"
      << terminal;
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, noGame.substr(0, noGame.find('\n'))), 1) << log;
  EXPECT_EQ(Occurrences(log, silent), 1) << log;
  for (const std::string& word : words) {
    EXPECT_EQ(Occurrences(terminal, word), 1) << terminal;
    EXPECT_EQ(Occurrences(log, word), 1) << log;
  }
}

// A "-wd=" folder that cannot be entered, or that the command line cannot
// name (a double quote and a blank: it is never entered, in part or whole),
// ends the game with 1 before any device is made (the sound device would
// write its file), said once on standard error and in the log.
TEST_F(QevProcessTest, AMissingGameFolderEndsTheGameBeforeAnyDeviceIsMade) {
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path sound = mRoot / "sound.raw";
  const std::string missing = (mRoot / "no-game-here").string();
  const std::string odd = (mRoot / "my \"odd\" game").string();
  fs::create_directories(odd);
  const struct {
    std::string folder;
    std::vector<std::string> said;
  } cases[] = {
      {missing,
       {"Could not switch to \"" + missing +
        "\": No such file or directory; the game does not start"}},
      {odd,
       {"The folder \"" + odd + "\" cannot be named on the command line",
        "Could not switch to \"\": no folder is named; the game does not start"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start(
        {"--multiple", "-wd=" + c.folder},
        {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()},
        errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 1);
    for (const std::string& said : c.said) {
      EXPECT_EQ(Occurrences(FileText(errors), said), 1) << FileText(errors);
      EXPECT_EQ(Occurrences(Log(), said), 1) << Log();
    }
    EXPECT_FALSE(fs::exists(sound)) << "the sound device was opened";
    EXPECT_EQ(Log().find("Window manager created"), std::string::npos) << Log();
  }
}

// The game started as a player types it at a shell: a folder with blanks
// in its quoted "-wd=", and options whose value holds a blank.
TEST_F(QevProcessTest, AGameFolderWithBlanksIsEnteredWhole) {
  const fs::path game = mRoot / "my game" / "sample";
  fs::create_directories(game.parent_path());
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid = Start({"--multiple", "-wd=" + game.string(), "options=note=two words&vsync=0"},
                          {}, {}, output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(output)) << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_NE(Log().find("Switching current directory to: " + game.string() + "\r\n"),
            std::string::npos)
      << Log();
}

// "--help" prints the usage and ends with 0, opening nothing: no log, no
// device.
TEST_F(QevProcessTest, HelpPrintsTheUsageAndOpensNothing) {
  const fs::path output = mRoot / "stdout.txt";
  const fs::path sound = mRoot / "sound.raw";
  const pid_t pid = Start(
      {"--help"},
      {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string()},
      {}, output);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0);
  EXPECT_EQ(FileText(output).rfind("usage: qev [-wd=<game folder>]", 0), 0u) << FileText(output);
  EXPECT_FALSE(fs::exists(mRoot / "user" / "logfile.txt"));
  EXPECT_FALSE(fs::exists(sound));
}

// With every thread refused (a process at its thread limit) the game runs
// and closes cleanly on SIGTERM, without the services those threads keep,
// each said once in words on standard error and in the log (the close
// signals' ends are kept by their handler: nothing is lost there).
TEST_F(QevProcessTest, EveryThreadRefusedTheGameRunsWithoutTheirServices) {
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid = Start(
      {std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"},
      {"LD_PRELOAD=" REFUSE_THREADS_LIBRARY, "ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0",
       // a lock of its own, away from the other tests' copies
       "XDG_RUNTIME_DIR=" + mRoot.string()},
      errors, mRoot / "stdout.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(mRoot / "stdout.txt")) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // a few frames
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << FileText(errors) << Log();
  const std::string refused = "(Resource temporarily unavailable)";
  const std::string lines[] = {
      "A second copy of the game ends without bringing this one to the front: the system refused "
      "the single-instance listener's thread " +
          refused,
      "The pointer's image moves with the frames alone: its thread cannot start " + refused,
      "no sound device: the game runs without sound (the system refused the sound's thread",
      "A script that never returns keeps the game from closing: the system refused the script "
      "watchdog's thread " +
          refused,
  };
  const std::string terminal = FileText(errors);
  const std::string log = Log();
  for (const std::string& line : lines) {
    EXPECT_EQ(Occurrences(terminal, line), 1) << line << "\n" << terminal;
    EXPECT_EQ(Occurrences(log, line), 1) << line << "\n" << log;
  }
  EXPECT_NE(log.find("Renderer destroyed"), std::string::npos) << log;
}

// An output nobody reads any more ("qev | head -1") loses the game's lines
// and nothing else: the game plays on. The terminal closing (SIGHUP) closes
// the game as SIGTERM does, and a signal it has no use for (SIGUSR1,
// SIGUSR2, SIGALRM) is said once and played through.
TEST_F(QevProcessTest, AClosedOutputAndStraySignalsLeaveTheGamePlayingAndHangUpClosesIt) {
  int output[2] = {-1, -1};
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  close(output[0]);  // the reader is gone before the first line
  mOutputFd = output[1];
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample",
                           "options=verbosedebug=1&splashtime=0"},
                          {}, errors);
  close(output[1]);
  mOutputFd = -1;
  ASSERT_GT(pid, 0);
  // The timer's line each second goes to the closed output.
  ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(30))) << Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(WaitFor(pid, std::chrono::milliseconds(0)), -1000) << "the game ended\n" << Log();
  const std::string said[] = {"SIGUSR1", "SIGUSR2", "SIGALRM"};
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGUSR1}) {
    kill(pid, signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const std::string& name : said)
    EXPECT_TRUE(LogShows("The game was sent " + name + ", a signal it has no use for: it plays on",
                         std::chrono::seconds(10)))
        << Log();
  kill(pid, SIGHUP);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << FileText(errors) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("Close requested by a signal"), std::string::npos) << log;
  EXPECT_NE(log.find("Framework core destroyed"), std::string::npos) << log;
  for (const std::string& name : said)
    EXPECT_EQ(Occurrences(FileText(errors), "The game was sent " + name), 1) << FileText(errors);
}

// Started under "nohup" (the hang-up ignored), or as a shell's background
// job (the interrupt and quit keys ignored), the game keeps those signals
// ignored: they close nothing, and the game plays on. SIGTERM closes it in
// order.
TEST_F(QevProcessTest, CloseSignalsItsLauncherIgnoresLeaveTheGamePlaying) {
  mIgnoredSignals = {SIGHUP, SIGINT, SIGQUIT};
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid =
      Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"}, {}, {}, output);
  mIgnoredSignals.clear();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(output)) << Log();
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT}) {
    EXPECT_TRUE(Ignores(pid, signal)) << signal;
    for (int i = 0; i < 5; ++i) kill(pid, signal);
  }
  // Two signals the game says it plays on, one loop pass after the other:
  // a close asked for before them would have been said by the second.
  for (const auto& [signal, name] :
       {std::pair{SIGUSR1, "SIGUSR1"}, std::pair{SIGUSR2, "SIGUSR2"}}) {
    kill(pid, signal);
    ASSERT_TRUE(LogShows(std::string("The game was sent ") + name, std::chrono::seconds(20)))
        << Log();
  }
  EXPECT_EQ(Log().find("Close requested by a signal"), std::string::npos) << Log();
  ASSERT_EQ(WaitFor(pid, std::chrono::milliseconds(0)), -1000) << "the game ended\n" << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << Log();
  EXPECT_NE(Log().find("Close requested by a signal"), std::string::npos) << Log();
}

// A launcher that leaves the close signals blocked in the mask the game
// inherits (so that a logout's SIGTERM would wait for good) does not keep
// them from the game: SIGTERM closes it in order.
TEST_F(QevProcessTest, CloseSignalsItsLauncherLeftBlockedStillCloseTheGame) {
  mBlockedSignals = {SIGTERM, SIGHUP, SIGINT};
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid =
      Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"}, {}, {}, output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(output)) << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << "the game played on";
  EXPECT_NE(Log().find("Renderer destroyed"), std::string::npos) << Log();
}

// A sound server that takes the connection and never answers (a hung
// daemon, named by PULSE_SERVER, SDL choosing its driver) holds the start
// no longer than the sound device's limit: the game says which driver did
// not answer and goes on without sound. A SIGTERM that comes while the start
// waits for it ends the wait at once and closes the game in order, the
// sound's silence for the log alone.
TEST_F(QevProcessTest, ASoundServerThatNeverAnswersHoldsNeitherTheStartNorTheClose) {
  test_support::SilentServer server((mRoot / "pulse").string());
  ASSERT_TRUE(server.IsListening());
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path output = mRoot / "stdout.txt";
  const std::vector<std::string> env = {"ENGINE_SOUND_DEVICE=sdl",
                                        "PULSE_SERVER=unix:" + server.Path()};
  const std::string sample = std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample";
  {
    const pid_t pid = Start({"--multiple", sample}, env, errors, output);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(TitleShown(output)) << FileText(errors) << Log();
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << FileText(errors) << Log();
    const std::string said = FileText(errors);
    EXPECT_NE(said.find("no sound device: the game runs without sound (SDL's sound driver "
                        "\"pulseaudio\" did not answer within 2 s; the sound joins the game if "
                        "it answers later)\n"),
              std::string::npos)
        << said;
  }
  fs::remove(mRoot / "user" / "logfile.txt");
  const pid_t pid = Start({"--multiple", sample}, env, errors);
  ASSERT_GT(pid, 0);
  // The log starts before the window and the sound device are made.
  ASSERT_TRUE(LogShowsStartUp(std::chrono::seconds(60))) << Log();
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << FileText(errors) << Log();
  EXPECT_EQ(FileText(errors).find("no sound device"), std::string::npos) << FileText(errors);
  const std::string log = Log();
  EXPECT_NE(log.find("no sound device: the game closes without sound ("), std::string::npos) << log;
  EXPECT_NE(log.find("Close requested by a signal"), std::string::npos) << log;
  EXPECT_NE(log.find("Renderer destroyed"), std::string::npos) << log;
}

// A steady stream of signals the game has no use for, kept up from before
// its close until its process has ended: the game closes in order, and its
// process ends with the close's exit code, never by one of them.
TEST_F(QevProcessTest, StraySignalsUntilTheEndLeaveTheExitCodeTheClosesOwn) {
  const fs::path output = mRoot / "stdout.txt";
  const pid_t pid =
      Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"}, {}, {}, output);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(output)) << Log();
  // The process is reaped only once the stream has stopped: its number
  // names no other process while the stream lasts.
  std::atomic<bool> ended{false};
  std::thread stream([&] {
    while (!ended)
      for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM}) {
        kill(pid, signal);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stream flows
  kill(pid, SIGTERM);
  siginfo_t info{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end &&
         (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != pid))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ended = true;
  stream.join();
  if (info.si_pid != pid) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(info.si_pid, pid) << "the game had not ended 30 s after SIGTERM\n" << Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                              : "exit code " + std::to_string(WEXITSTATUS(status)))
      << "\n"
      << Log();
  EXPECT_NE(Log().find("Framework core destroyed"), std::string::npos) << Log();
}

// SDL asked for by name where no display is named opens a window nobody
// sees: the game says so, and runs.
TEST_F(QevProcessTest, SdlWithoutADisplaySaysTheWindowCannotBeShown) {
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"},
                          {"ENGINE_WINDOW_BACKEND=sdl", "SDL_VIDEODRIVER=offscreen",
                           "ENGINE_SOUND_DEVICE=memory"},
                          errors, mRoot / "stdout.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(TitleShown(mRoot / "stdout.txt")) << FileText(errors);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(20)), 0) << FileText(errors);
  EXPECT_EQ(Occurrences(FileText(errors),
                        "ENGINE_WINDOW_BACKEND=sdl with no display named (DISPLAY, WAYLAND_DISPLAY): "
                        "the game window cannot be shown; the game runs in a window nobody sees "
                        "(ENGINE_WINDOW_BACKEND=memory runs it headless)\n"),
            1)
      << FileText(errors);
}


// A game that prints far more than a pipe holds, to a standard output that
// stays open but is never read (a launcher that does not drain it), never
// waits on it: it ends as its script asks, and its log says how many lines
// were dropped.
TEST_F(QevProcessTest, AnOutputNobodyReadsNeverHoldsTheGameUp) {
  const std::string game = CopyGameWith(
      mRoot, "examples/smallest",
      {{"scripts/mainloop.lua",
        "for i = 1, 3000 do print('a line the game prints as it starts, number ' .. i) "
        "io.flush() end\nplatform.Exit(0)\n"}});
  int output[2] = {-1, -1};
  ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
  mOutputFd = output[1];
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid = Start({"--multiple", game}, {}, errors);
  close(output[1]);
  mOutputFd = -1;
  ASSERT_GT(pid, 0);
  const int code = WaitOrKill(pid, std::chrono::seconds(30));
  close(output[0]);  // never read
  EXPECT_EQ(code, 0) << FileText(errors) << Log();
  const std::string log = Log();
  const std::string dropped = "Lines the game's output could not take without waiting were dropped: ";
  const size_t at = log.find(dropped);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_GT(std::stoi(log.substr(at + dropped.size())), 1000) << log;
}

// A run for its frame files (ENGINE_FRAMES_DIR) that cannot write them (a
// file stands where the folder would be, a frame file is a named pipe that
// nobody reads) says why, and ends with a failure: the run was for the
// files. It never waits on a pipe.
TEST_F(QevProcessTest, AFrameRunThatCannotWriteItsFramesEndsWithAFailure) {
  const std::string game = CopyGameWith(mRoot, "examples/smallest", {});
  std::ofstream(mRoot / "blocker") << "a file where the folder would be";
  fs::create_directories(mRoot / "piped");
  ASSERT_EQ(mkfifo((mRoot / "piped" / "frame-0001.png").c_str(), 0644), 0);
  const struct {
    const char* what;
    fs::path folder;
    const char* frame;
    const char* why;
  } cases[] = {
      {"a file in the folder's place", mRoot / "blocker" / "frames", "frame-0000.png",
       "Not a directory"},
      {"a named pipe nobody reads", mRoot / "piped", "frame-0001.png",
       "No such device or address: a named pipe that nobody reads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path errors = mRoot / "stderr.txt";
    const pid_t pid =
        Start({"--multiple", game},
              {"ENGINE_FRAMES_DIR=" + c.folder.string(), "ENGINE_FRAMES_COUNT=3"}, errors);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 1) << FileText(errors) << Log();
    EXPECT_EQ(Occurrences(FileText(errors), "Could not write the frame " +
                                                (c.folder / c.frame).string() + " (" + c.why + ")"),
              1)
        << FileText(errors);
  }
  EXPECT_TRUE(fs::is_fifo(mRoot / "piped" / "frame-0001.png"));
  EXPECT_TRUE(fs::is_regular_file(mRoot / "piped" / "frame-0000.png"));
}

// A relative folder for the frame files is taken from where the game was
// started, as the data folders the environment names are, not from the
// game's folder the engine has moved into by then.
TEST_F(QevProcessTest, ARelativeFramesFolderIsTakenFromWhereTheGameWasStarted) {
  const std::string game = CopyGameWith(mRoot, "examples/smallest", {});
  mStartFolder = mRoot / "start";
  fs::create_directories(mStartFolder);
  const fs::path errors = mRoot / "stderr.txt";
  const pid_t pid =
      Start({"--multiple", game}, {"ENGINE_FRAMES_DIR=frames", "ENGINE_FRAMES_COUNT=1"}, errors);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 0) << FileText(errors) << Log();
  EXPECT_TRUE(fs::exists(mStartFolder / "frames" / "frame-0000.png")) << Log();
  EXPECT_FALSE(fs::exists(mRoot / "game" / "frames")) << "written into the game's folder";
  EXPECT_EQ(Occurrences(Log(), "Presented frames are written to " +
                                   (mStartFolder / "frames").string() + " (1 files)"),
            1)
      << Log();
}

// The engine plays no sound of its own as a game starts: a game whose
// scripts play none is silent through SDL audio, whatever its folder holds
// ("sounds/start.ogg" here), all the three seconds it runs.
TEST_F(QevProcessTest, AGameWhoseScriptsPlayNoSoundIsSilentThroughSdlAudio) {
  const std::string game = CopyGameWith(mRoot, "examples/smallest", {});
  fs::create_directories(mRoot / "game" / "assets" / "sounds");
  fs::copy_file(fs::path(ENGINE_SOURCE_DIR) / "sample" / "assets" / "sounds" / "start.ogg",
                mRoot / "game" / "assets" / "sounds" / "start.ogg");
  const fs::path output = mRoot / "silence.raw";
  const pid_t pid = Start({"--multiple", game}, {"ENGINE_SOUND_DEVICE=sdl", "SDL_AUDIODRIVER=disk",
                                                 "SDL_DISKAUDIOFILE=" + output.string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 0) << Log();
  const std::string mixed = FileText(output);
  EXPECT_GT(mixed.size(), 44100u) << "a second of output at least";
  EXPECT_EQ(mixed.find_first_not_of('\0'), std::string::npos) << "a sound played";
}

// Short of descriptors, the game says what it could not open, with the
// system's reason: the folder it could not list, and then the main loop
// script it cannot find (the game cannot start), or the value file (the
// game plays on). A run whose value file could not be opened counts, but
// never saves its fresh count over the one the player has stored: the
// next run counts on from that.
TEST_F(QevProcessTest, AGameShortOfDescriptorsSaysWhatItCouldNotOpenAndKeepsTheSavedValues) {
  const std::string game = CopyGameWith(
      mRoot, "examples/smallest",
      {{"scripts/mainloop.lua",
        "if state.GetNumUsers() == 0 then state.CreateNewUser('player') end\n"
        "print('run ' .. value.AddToValue('game.runs', 1, true))\nplatform.Exit(0)\n"}});
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path output = mRoot / "stdout.txt";
  const auto play = [&](rlim_t descriptors) {
    mDescriptorLimit = descriptors;
    const pid_t pid = Start({"--multiple", game}, {}, errors, output);
    mDescriptorLimit = 0;
    return pid > 0 ? WaitOrKill(pid, std::chrono::seconds(30)) : -1;
  };
  ASSERT_EQ(play(0), 0) << FileText(errors);
  ASSERT_EQ(FileText(output), "run 1\n");

  const std::string cannotList = "\" cannot be read (Too many open files): the game cannot find the files in it";
  const std::string cannotStart = "\"assets/scripts/mainloop.lua\" cannot be found (Too many open files)";
  const std::string valuesKept =
      "scripts/game/values.lua: the value file cannot be opened (Too many open files); the saved "
      "values are kept as they are\n";
  // The fewest descriptors with which the game finds its main loop script
  // but not its value file, a folder deeper. (With fewer still, a sanitized
  // game ends at once: the sanitizer's check of a virtual call tests memory
  // through a pipe of its own, which it cannot make, and reports an
  // "invalid vptr" of a live object.)
  bool valuesMissed = false;
  for (rlim_t descriptors = 6; descriptors <= 16 && !valuesMissed; ++descriptors) {
    SCOPED_TRACE(descriptors);
    const int code = play(descriptors);
    const std::string said = FileText(errors);
    if (said.find(cannotStart) != std::string::npos) {
      EXPECT_EQ(code, 1) << said;
      EXPECT_EQ(Occurrences(said, cannotList), 1) << said;
      EXPECT_EQ(said.find("No game to play"), std::string::npos) << said;
      continue;
    }
    if (said.find(valuesKept) == std::string::npos) continue;
    valuesMissed = true;
    EXPECT_EQ(code, 0) << said;
    EXPECT_EQ(Occurrences(said, cannotList), 1) << said;
    EXPECT_EQ(Occurrences(said, valuesKept), 1) << said;
    EXPECT_EQ(FileText(output), "run 1\n");  // made afresh, not saved
  }
  ASSERT_TRUE(valuesMissed);
  ASSERT_EQ(play(0), 0) << FileText(errors);
  EXPECT_EQ(FileText(output), "run 2\n");
}

// Finalizers that each make two more objects with the same finalizer, as
// the main world closes at the game's end and as a node's own world closes
// when the node is removed while the game goes on: the finalizers' time
// bounds each close however they multiply, and what it left unrun is said
// once, at the finalizer's file and line.
TEST_F(QevProcessTest, FinalizersThatMultiplyHoldNeitherTheGameNorItsEnd) {
  const fs::path game = mRoot / "game";
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "examples" / "smallest", game,
           fs::copy_options::recursive);
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "tests" / "game" / "hostile", game,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const struct {
    const char* name;
    const char* place;
    const char* printed;
  } cases[] = {
      {"doubling_at_exit", "scripts/mainloop.lua:", "hostile: the game ends\n"},
      {"doubling_node",
       "scripts/doubling_node.lua:", "doubling: the game went on\nhostile: the game ends\n"},
  };
  const fs::path output = mRoot / "stdout.txt";
  const fs::path errors = mRoot / "stderr.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid =
        Start({"--multiple", "-wd=" + game.string(), std::string("options=") + c.name + "=1"},
              {"ENGINE_SOUND_DEVICE=none"}, errors, output);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(60)), 0) << FileText(errors);
    EXPECT_NE(FileText(output).find(c.printed), std::string::npos) << FileText(output);
    const std::string said = FileText(errors);
    EXPECT_EQ(
        Occurrences(said, " finalizers of objects made while the state closed were not run: the "
                          "finalizers' time (500 ms) was over"),
        1)
        << said;
    EXPECT_NE(said.find(c.place), std::string::npos) << said;
  }
}

// A "prefs.dat" in the user folder that is a link into a folder that is
// not there at this start (a synced folder not mounted) stays the player's
// link: the game says so, and where it keeps the progress of the run (beside
// the link), and the next run that finds the link so plays on from there.
// Once the folder is back (with the older progress of a run before it
// went), the game plays on from the newer progress kept beside the link,
// saves it through the link and keeps the older one beside the file it
// replaces, all said once.
TEST_F(QevProcessTest, ASaveLinkedIntoAFolderThatIsNotThereIsKeptAndTheProgressSavedBesideIt) {
  const std::string game = CopyGameWith(
      mRoot, "examples/smallest",
      {{"scripts/mainloop.lua",
        "if state.GetNumUsers() == 0 then state.CreateNewUser('player') end\n"
        "print('run ' .. value.AddToValue('game.runs', 1, true))\nplatform.Exit(0)\n"}});
  const fs::path link = mRoot / "user" / "prefs.dat";
  const fs::path synced = mRoot / "synced" / "prefs.dat";
  fs::create_directories(synced.parent_path());
  fs::create_symlink(synced, link);
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path output = mRoot / "stdout.txt";
  const auto run = [&](const char* printed) {
    const pid_t pid = Start({"--multiple", game}, {}, errors, output);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 0) << FileText(errors);
    EXPECT_EQ(FileText(output), printed);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), synced);
  };
  run("run 1\n");
  // The folder gone, the game starts from the first run's settings.
  fs::rename(synced.parent_path(), mRoot / "away");
  for (const char* printed : {"run 1\n", "run 2\n"}) {
    SCOPED_TRACE(printed);
    run(printed);
    EXPECT_EQ(
        Occurrences(FileText(errors), "The saved preferences and progress \"" + link.string() +
                                          "\" are a link to \"" + synced.string() +
                                          "\", whose folder is not there: the link is kept"),
        1)
        << FileText(errors);
    EXPECT_NE(FileText(errors).find(" in \"" + link.string() + ".local\"\n"), std::string::npos)
        << FileText(errors);
    EXPECT_TRUE(fs::is_regular_file(link.string() + ".local"));
  }
  // The folder is back, its file older than the progress kept beside the
  // link.
  fs::rename(mRoot / "away", synced.parent_path());
  fs::last_write_time(synced, fs::last_write_time(link.string() + ".local") - std::chrono::hours(1));
  run("run 3\n");
  const std::string said = FileText(errors);
  EXPECT_EQ(Occurrences(said, "\"" + link.string() + ".local\" holds the progress saved while"), 1)
      << said;
  EXPECT_EQ(Occurrences(said, "\n"), 1) << said;
  EXPECT_NE(said.find(": the game plays from it and saves it through the link, keeping the older "
                      "progress as \"" + synced.string() + ".older-"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(link.string() + ".local"));
  int older = 0;
  for (const auto& entry : fs::directory_iterator(synced.parent_path()))
    older += entry.path().filename().string().rfind("prefs.dat.older-", 0) == 0;
  EXPECT_EQ(older, 1);
  run("run 4\n");
  EXPECT_EQ(FileText(errors), "");
}

// A game started from a folder that was removed since (a shell still
// standing in it), with its user folder named relative to it: the game says
// that the folder has no place, and where its log and saves go instead
// (beside the program, here a copy of it in the test's folder), and saves
// there; no folder is made in the relative folder's name.
TEST_F(QevProcessTest, AUserFolderRelativeToAStartFolderThatIsGoneSaysWhereTheSavesGo) {
  const std::string game = CopyGameWith(
      mRoot, "examples/smallest",
      {{"scripts/mainloop.lua",
        "if state.GetNumUsers() == 0 then state.CreateNewUser('player') end\n"
        "print('run ' .. value.AddToValue('game.runs', 1, true))\nplatform.Exit(0)\n"}});
  const fs::path program = mRoot / "bin" / "qev";
  fs::create_directories(program.parent_path());
  std::error_code linked;
  fs::create_hard_link(QEV_PROGRAM, program, linked);
  if (linked) fs::copy_file(QEV_PROGRAM, program);
  const fs::path gone = mRoot / "gone";
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path output = mRoot / "stdout.txt";
  std::vector<std::string> env = {"ENGINE_WINDOW_BACKEND=memory",
                                  "ENGINE_USER_DIR=saves",
                                  "ENGINE_COMMON_DIR=" + (mRoot / "common").string(),
                                  "ENGINE_DESKTOP_DIR=" + (mRoot / "common").string(),
                                  "XDG_RUNTIME_DIR=" + mRoot.string(),
                                  "HOME=" + mRoot.string(),
                                  "ASAN_OPTIONS=detect_leaks=1"};
  std::vector<std::string> args = {program.string(), "--multiple", game};
  std::vector<char*> envp, argp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  fs::create_directories(gone);
  const int errorFd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(errorFd, 0);
  ASSERT_GE(outputFd, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child stands in the folder, and removes it.
    if (chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0 && dup2(errorFd, STDERR_FILENO) >= 0 &&
        dup2(outputFd, STDOUT_FILENO) >= 0)
      execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  close(errorFd);
  close(outputFd);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(30)), 0) << FileText(errors);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_EQ(FileText(output), "run 1\n");
  EXPECT_EQ(Occurrences(FileText(errors),
                        "The user folder is named relative to the folder the game was started in "
                        "(ENGINE_USER_DIR=saves), which is no longer there: the log and saves go "
                        "to \"" +
                            program.parent_path().string() + "\"\n"),
            1)
      << FileText(errors);
  EXPECT_TRUE(fs::is_regular_file(program.parent_path() / "prefs.dat"));
  EXPECT_TRUE(fs::is_regular_file(program.parent_path() / "logfile.txt"));
  EXPECT_FALSE(fs::exists(program.parent_path() / "saves"));
}

// A user folder that holds links to large trees (the whole file system, a
// link round to the folder itself), or that is such a tree itself
// (/proc/self): the game starts and plays as with an empty one, within a
// time a loaded machine meets, however much lies behind the links.
TEST_F(QevProcessTest, LinksToLargeTreesInTheUserFolderDoNotHoldTheStartUp) {
  const std::string game = CopyGameWith(
      mRoot, "examples/smallest",
      {{"scripts/mainloop.lua",
        "if state.GetNumUsers() == 0 then state.CreateNewUser('player') end\n"
        "print('run ' .. value.AddToValue('game.runs', 1, true))\nplatform.Exit(0)\n"}});
  fs::create_directory_symlink("/", mRoot / "user" / "everything");
  fs::create_directory_symlink("/proc", mRoot / "user" / "processes");
  fs::create_directory_symlink(".", mRoot / "user" / "round");
  const fs::path errors = mRoot / "stderr.txt";
  const fs::path output = mRoot / "stdout.txt";
  for (const std::string& user : {(mRoot / "user").string(), std::string("/proc/self")}) {
    SCOPED_TRACE(user);
    const pid_t pid = Start({"--multiple", game}, {"ENGINE_USER_DIR=" + user}, errors, output);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitOrKill(pid, std::chrono::seconds(60)), 0) << FileText(errors);
    EXPECT_EQ(FileText(output), "run 1\n") << FileText(errors);
  }
  EXPECT_TRUE(fs::is_regular_file(mRoot / "user" / "prefs.dat"));
}

}  // namespace
