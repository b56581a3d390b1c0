// The game's executable as a player starts it: one copy per installation,
// and the exit codes of the early ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class QevProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("qev-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "user");
    fs::create_directories(mRoot / "common");
  }
  void TearDown() override { fs::remove_all(mRoot); }

  pid_t Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> env = extraEnv;
    env.insert(env.end(), {"ENGINE_WINDOW_BACKEND=memory",
                                 "ENGINE_USER_DIR=" + (mRoot / "user").string(),
                                 "ENGINE_COMMON_DIR=" + (mRoot / "common").string(),
                                 "ENGINE_DESKTOP_DIR=" + (mRoot / "user").string(),
                                 "ASAN_OPTIONS=detect_leaks=0"});
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{QEV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (auto& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, QEV_PROGRAM, nullptr, nullptr, argp.data(), envp.data()) != 0) return -1;
    return pid;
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

  std::string Log() const {
    std::stringstream text;
    text << std::ifstream(mRoot / "user" / "logfile.txt").rdbuf();
    return text.str();
  }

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
};

TEST_F(QevProcessTest, ASecondCopyExitsAtOnceAndTheFirstRunsOn) {
  const std::string sample = std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample";
  const pid_t first = Start({sample});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(LogShowsStartUp(std::chrono::seconds(20)));
  const pid_t second = Start({sample});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitFor(second, std::chrono::seconds(20)), 0);
  EXPECT_EQ(WaitFor(first, std::chrono::milliseconds(200)), -1000) << "the first copy ended";
  kill(first, SIGKILL);
  WaitFor(first, std::chrono::seconds(10));
}

// SIGTERM and SIGINT are close requests: the game shuts down in order and
// exits with 0.
TEST_F(QevProcessTest, TerminationSignalsCloseTheGameCleanly) {
  for (const int signal : {SIGTERM, SIGINT}) {
    std::filesystem::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start({"--multiple", std::string("-wd=") + ENGINE_SOURCE_DIR + "/sample"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(20))) << Log();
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

// A copy of the sample with one script replaced still closes on SIGTERM:
// without a scene manager script there is no command loop to run the quit
// script, so the close request ends the game at once; a quit script that
// does not leave is overruled a few seconds after the signal.
TEST_F(QevProcessTest, SigtermEndsTheGameWhateverItsScriptsDo) {
  const struct {
    const char* script;
    const char* text;
    const char* logLine;
  } cases[] = {
      {"scripts/scenemanager.lua", "this is not Lua (",
       "No command loop runs \"scripts/quit.lua\""},
      {"scripts/quit.lua", "if sample then sample.note('staying') end", "did not close within"},
  };
  for (const auto& c : cases) {
    const fs::path game = mRoot / "game";
    fs::remove_all(game);
    fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
    std::ofstream(game / "assets" / c.script, std::ios::trunc) << c.text << "\n";
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start({"--multiple", "-wd=" + game.string()});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(20))) << c.script << "\n"
                                                                              << Log();
    kill(pid, SIGTERM);
    const int code = WaitFor(pid, std::chrono::seconds(20));
    if (code == -1000) {
      kill(pid, SIGKILL);
      WaitFor(pid, std::chrono::seconds(10));
    }
    EXPECT_EQ(code, 0) << c.script;
    const std::string log = Log();
    EXPECT_NE(log.find(c.logLine), std::string::npos) << c.script << "\n" << log;
    EXPECT_NE(log.find("Renderer destroyed"), std::string::npos) << c.script << "\n" << log;
  }
}

TEST_F(QevProcessTest, AHostWindowSwitchNamingNoWindowExitsWithMinusOne) {
  for (const char* value : {"-wnd=0", "-wnd=zz", "-wnd=12345"}) {
    const pid_t pid = Start({value});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 255) << value;
  }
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

// A copy of the sample game in the scratch folder, with the given script
// files replaced (paths below "assets/"); answers the "-wd=" switch.
std::string CopySampleWith(const fs::path& root,
                           const std::vector<std::pair<std::string, std::string>>& files) {
  const fs::path game = root / "game";
  fs::remove_all(game);
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
  for (const auto& [path, text] : files)
    std::ofstream(game / "assets" / path, std::ios::binary) << text;
  return "-wd=" + game.string();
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
       {{"scripts/mainloop.lua", "local n = 0\nwhile true do n = n + 1 end\n"}},
       "scripts/mainloop.lua"},
      {"timer callback",
       {{"scripts/mainloop.lua",
         "hadex.StartTimer(100, function() while true do pcall(function() repeat "
         "until false end) end end)\n" +
             mainLoop}},
       "scripts/mainloop.lua"},
      {"scene object's own script",
       {{"scenes/title.lua", title},
        {"scripts/busy.lua",
         "function Spin()\n  local n = 0\n  while true do n = n + 1 end\nend\n"}},
       "scripts/busy.lua"},
  };
  for (const auto& c : cases) {
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid = Start({"--multiple", CopySampleWith(mRoot, c.files)});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(LogShows("Framework core created", std::chrono::seconds(20))) << c.label << Log();
    // the script spins (a loaded machine may take seconds to reach the timer)
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    kill(pid, SIGTERM);
    const int code = WaitFor(pid, std::chrono::seconds(15));
    if (code == -1000) {
      kill(pid, SIGKILL);
      WaitFor(pid, std::chrono::seconds(10));
    }
    EXPECT_EQ(code, 0) << c.label << "\n" << Log();
    EXPECT_NE(Log().find(std::string("Script stopped: \"") + c.stopped + "\""), std::string::npos)
        << c.label << "\n"
        << Log();
    EXPECT_NE(Log().find("Framework core destroyed"), std::string::npos) << c.label;
  }
}

// A main loop script that cannot load or fails as it starts is reported with
// its file and line, and the game ends with a failure instead of showing an
// empty screen.
TEST_F(QevProcessTest, MainLoopScriptErrorsAreReportedAndEndTheGame) {
  const struct {
    const char* label;
    std::string script;
    const char* reported;
  } cases[] = {
      {"syntax error", "local a = 1\nlocal b = = 2\n", "Runscript Error: scripts/mainloop.lua:2:"},
      {"runtime error", "local t\n\nt.field = 1\n", "Runscript Error: scripts/mainloop.lua:3:"},
      {"error called", "error(\"no garden today\")\n", "scripts/mainloop.lua:1: no garden today"},
      {"binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18),
       "Runscript Error: scripts/mainloop.lua"},
  };
  for (const auto& c : cases) {
    fs::remove(mRoot / "user" / "logfile.txt");
    const pid_t pid =
        Start({"--multiple", CopySampleWith(mRoot, {{"scripts/mainloop.lua", c.script}})});
    ASSERT_GT(pid, 0);
    const int code = WaitFor(pid, std::chrono::seconds(30));
    if (code == -1000) {
      kill(pid, SIGKILL);
      WaitFor(pid, std::chrono::seconds(10));
    }
    EXPECT_EQ(code, 1) << c.label << "\n" << Log();
    EXPECT_NE(Log().find(c.reported), std::string::npos) << c.label << "\n" << Log();
  }
}

}  // namespace
