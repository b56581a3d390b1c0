#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/app/platform.h"
#include "core/platform/gamestate/game_state.h"
#include "core/platform/log/log.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "game/game_defaults.h"
#include "host/os/folders.h"
#include "host/window/memory/memory_window_backend.h"
#include "lua/lauxlib.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

// A scratch game folder (with a blank in its name) and data folders, and
// the current folder put back afterwards.
class StartupTest : public testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("startup-" + std::to_string(::getpid()));
    mGame = mRoot / "my game";
    fs::create_directories(mGame / "assets");
    fs::create_directories(mRoot / "user");
    fs::create_directories(mRoot / "common");
    setenv("ENGINE_USER_DIR", (mRoot / "user").c_str(), 1);
    setenv("ENGINE_COMMON_DIR", (mRoot / "common").c_str(), 1);
    setenv("ENGINE_DESKTOP_DIR", (mRoot / "user").c_str(), 1);
    mStartFolder = host::os::CurrentFolder();
  }
  void TearDown() override {
    SetLogFile(nullptr);
    host::os::SetCurrentFolder(mStartFolder);
    unsetenv("ENGINE_USER_DIR");
    unsetenv("ENGINE_COMMON_DIR");
    unsetenv("ENGINE_DESKTOP_DIR");
    fs::remove_all(mRoot);
  }
  // Starts the platform on the test's game with a main routine that does
  // nothing; answers what went to standard error, and whether the main
  // routine ran.
  std::string StartAndTakeStandardError(bool& ran) {
    ran = false;
    SetGameDefaults();
    testing::internal::CaptureStderr();
    PlatformMain(
        "qev --multiple -wd=\"" + mGame.string() + "\"", [&](TPlatform&, const char*) { ran = true; },
        false, MemoryWindows);
    return testing::internal::GetCapturedStderr();
  }
  void WriteSettings(const std::string& body) {
    std::ofstream(mGame / "assets" / "settings.xml") << "<settings>" << body << "</settings>";
  }
  static std::unique_ptr<host::window::WindowSystem> MemoryWindows() {
    return std::make_unique<host::window::WindowSystem>(
        std::make_unique<host::window::MemoryWindowBackend>());
  }
  fs::path mRoot;
  fs::path mGame;
  std::string mStartFolder;
};

TEST_F(StartupTest, StartUpOrderSettingsAndShutDown) {
  WriteSettings("<automergemask>0</automergemask><gamename>Other</gamename>");
  const std::string commandLine = "qev --multiple -wd=\"" + mGame.string() + "\" options=vsync=1";
  struct Seen {
    bool ran = false;
    std::string folder, automergemask, gamename, vsync, publisher, startupdir, cmdline, userdir;
    int events = 0;
  } seen;
  SetGameDefaults();
  const int code = PlatformMain(
      commandLine,
      [&](TPlatform& platform, const char* line) {
        seen.ran = true;
        EXPECT_EQ(TPlatform::GetInstance(), &platform);
        seen.folder = host::os::CurrentFolder();
        seen.automergemask = TPlatform::GetConfig("automergemask").CStr();
        seen.gamename = TPlatform::GetConfig("gamename").CStr();
        seen.vsync = TPlatform::GetConfig("vsync").CStr();
        seen.publisher = TPlatform::GetConfig("publisher").CStr();
        seen.startupdir = TPlatform::GetConfig("startupdir").CStr();
        seen.cmdline = TGameState::Get()->GetState("cmdline").CStr();
        seen.userdir = TGameState::Get()->GetState("userdatadir").CStr();
        platform.Exit(0);
        TPlatformEvent event;
        for (platform.GetEvent(event); event.Type() != PlatformEventType::kQuit;
             platform.GetEvent(event))
          ++seen.events;
      },
      false, MemoryWindows);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.folder, fs::canonical(mGame).string());
  EXPECT_EQ(seen.automergemask, "0");     // settings.xml wins over the game's default
  EXPECT_EQ(seen.gamename, "Qev");        // the product name wins over settings.xml
  EXPECT_EQ(seen.vsync, "1");             // the command line wins over both
  EXPECT_EQ(seen.publisher, "Brassock");
  EXPECT_EQ(seen.startupdir, mStartFolder);
  EXPECT_EQ(seen.cmdline, commandLine);
  EXPECT_EQ(seen.userdir, (mRoot / "user").string());
  // Shut down: nothing of the platform is left.
  EXPECT_EQ(TPlatform::GetInstance(), nullptr);
  EXPECT_EQ(TGameState::Get(), nullptr);
  EXPECT_FALSE(TSettingsStore::Global().HasConfig("gamename"));
  std::stringstream log;
  log << std::ifstream(mRoot / "user" / "logfile.txt").rdbuf();
  EXPECT_NE(log.str().find(": Qev, version "), std::string::npos) << log.str();
}

// The engine windows are up when the game runs: the window script carries
// the window library and is installed in the manager, its timer reads the
// platform clock; at shut-down the manager goes before the script.
TEST_F(StartupTest, EngineWindowsJoinStartUpAndShutDown) {
  const std::string commandLine = "qev --multiple -wd=\"" + mGame.string() + "\"";
  bool ran = false;
  SetGameDefaults();
  PlatformMain(
      commandLine,
      [&](TPlatform& platform, const char*) {
        ran = true;
        TWindowManager* manager = platform.Impl().WindowManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_NE(manager->GetScript(), nullptr);
        EXPECT_EQ(manager->GetScript(), platform.Impl().WindowScript());
        lua_State* state = manager->GetScript()->GetState();
        const std::uint32_t before = platform.GetTime();
        ASSERT_EQ(lua_dostring(state, "return GetTimer(), type(WaitForMessage)"), 0)
            << lua_tostring(state, -1);
        const auto timer = static_cast<std::uint32_t>(lua_tonumber(state, -2));
        EXPECT_STREQ(lua_tostring(state, -1), "function");
        lua_settop(state, 0);
        EXPECT_GE(timer, before);
        EXPECT_LE(timer, platform.GetTime());
      },
      false, MemoryWindows);
  ASSERT_TRUE(ran);
  std::stringstream log;
  log << std::ifstream(mRoot / "user" / "logfile.txt").rdbuf();
  const std::size_t manager = log.str().find("Window manager destroyed");
  const std::size_t script = log.str().find("Window script destroyed");
  ASSERT_NE(manager, std::string::npos) << log.str();
  ASSERT_NE(script, std::string::npos) << log.str();
  EXPECT_LT(manager, script);
}

// A broken "settings.xml" does not stop the start-up: every setting the
// reader finds is read, a file that holds no settings gives nothing, and
// the game runs in its folder either way; one line on standard error names
// the file, the place and the damage. The
// folder's name has a blank, so the switch is quoted as a shell passes such
// a word on.
TEST_F(StartupTest, ABrokenSettingsFileIsSkipped) {
  struct Case {
    const char* name;
    std::string content;  // empty: "settings.xml" is a folder
    const char* automergemask;
    const char* cut;
    const char* reported;  // the line on standard error; empty: none
  };
  const Case cases[] = {
      {"cut off in an end tag", "<settings><automergemask>0</automergemask><cut>1</cut", "0", "1",
       "assets/settings.xml:1:49: warning: the end tag </cut> is not closed\n"},
      {"cut off in a start tag", "<settings>\n<automergemask>0</automergemask>\n<cut", "0", "",
       "assets/settings.xml:3:1: warning: the tag <cut> is not closed\n"},
      {"no settings element", "<other><automergemask>0</automergemask></other>", "1", "",
       "assets/settings.xml: the settings file holds no <settings> element and is ignored\n"},
      {"binary junk", std::string("\x89PNG\r\n\x1A\n\0\xFF<\xFE>=\"", 15), "1", "",
       "assets/settings.xml: the settings file holds no <settings> element and is ignored\n"},
      {"a folder", "", "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = mGame / "assets" / "settings.xml";
    fs::remove_all(file);
    if (c.content.empty()) {
      fs::create_directory(file);
    } else {
      std::ofstream(file, std::ios::binary) << c.content;
    }
    bool ran = false;
    std::string folder, automergemask, cut;
    SetGameDefaults();
    testing::internal::CaptureStderr();
    const int code = PlatformMain(
        "qev --multiple -wd=\"" + mGame.string() + "\"",
        [&](TPlatform&, const char*) {
          ran = true;
          folder = host::os::CurrentFolder();
          automergemask = TPlatform::GetConfig("automergemask").CStr();
          cut = TPlatform::GetConfig("cut").CStr();
        },
        false, MemoryWindows);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find(c.reported), std::string::npos) << printed;
    if (!*c.reported) {
      EXPECT_EQ(printed.find("settings.xml"), std::string::npos) << printed;
    }
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(ran);
    EXPECT_EQ(folder, fs::canonical(mGame).string());  // the file read is the broken one
    EXPECT_EQ(automergemask, c.automergemask);
    EXPECT_EQ(cut, c.cut);
  }
}

// A user folder that cannot be made (a file stands in its way) sends the
// log and saves elsewhere; the game still runs, and says so on standard
// error.
TEST_F(StartupTest, AUserFolderThatCannotBeMadeIsReported) {
  std::ofstream(mRoot / "in the way") << "a file";
  const fs::path user = mRoot / "in the way" / "user";
  setenv("ENGINE_USER_DIR", user.c_str(), 1);
  bool ran = false;
  const std::string printed = StartAndTakeStandardError(ran);
  EXPECT_TRUE(ran);
  EXPECT_NE(printed.find("The user folder \"" + user.string() +
                         "\" cannot be made: the log and saves go to \""),
            std::string::npos)
      << printed;
}

// A user folder the environment names in a form of its own, a relative
// $HOME (taken from where the game was started) or a folder with "\\" in a
// name (taken as it is), is where the log goes: the words say nothing of a
// folder that cannot be written, and no folder is made anywhere else (beside
// the program, in the game's folder, or by reading "\\" as a separator).
TEST_F(StartupTest, AUserFolderNamedByTheEnvironmentIsTakenAsItIs) {
  const std::string relativeHome = "home-" + std::to_string(::getpid());
  const fs::path start = mRoot / "start";
  fs::create_directories(start);
  const fs::path programFolder = fs::path(host::os::ExecutableFolder());
  const struct {
    const char* what;
    bool relative;  // else a "\\" in a folder's name
    fs::path log;
    fs::path notMade;
  } cases[] = {
      {"relative home", true,
       start / relativeHome / ".local/share/Brassock/Qev/logfile.txt", programFolder / relativeHome},
      {"a backslash in a name", false, mRoot / "my\\games/user/logfile.txt", mRoot / "my"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<test_support::ScopedEnv> home, dataHome;
    if (c.relative) {
      unsetenv("ENGINE_USER_DIR");
      home.emplace("HOME", relativeHome);
      dataHome.emplace("XDG_DATA_HOME", std::nullopt);
    } else {
      setenv("ENGINE_USER_DIR", (mRoot / "my\\games/user").c_str(), 1);
    }
    ASSERT_TRUE(host::os::SetCurrentFolder(start.string()));
    bool ran = false;
    const std::string printed = StartAndTakeStandardError(ran);
    SetLogFile(nullptr);
    // What an earlier build made beside the program goes, whatever the outcome.
    const bool madeBesideTheProgram = fs::exists(programFolder / relativeHome);
    fs::remove_all(programFolder / relativeHome);
    EXPECT_TRUE(ran);
    EXPECT_EQ(printed.find("The user folder"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("cannot be written"), std::string::npos) << printed;
    std::stringstream log;
    log << std::ifstream(c.log).rdbuf();
    EXPECT_NE(log.str().find(": Qev, version "), std::string::npos) << c.log;
    EXPECT_FALSE(fs::exists(c.notMade)) << c.notMade;
    EXPECT_FALSE(madeBesideTheProgram);
    EXPECT_FALSE(fs::exists(mGame / relativeHome));
  }
}

// A game started from a folder that was removed since (a shell still
// standing in it), with the user folder named relative to it: the folder
// has no place, which the game says, with where the log and saves go
// instead (beside the program), and no folder is made anywhere in its name.
// A "-wd=" folder named relative to it is not entered: the game says why
// and does not start.
TEST_F(StartupTest, AUserFolderRelativeToAStartFolderThatIsGoneSaysWhereTheSavesGo) {
  const std::string relative = "saves-" + std::to_string(::getpid());
  const fs::path programFolder = fs::path(host::os::ExecutableFolder());
  const fs::path gone = mRoot / "gone";
  const auto startInGone = [&] {
    fs::create_directories(gone);
    ASSERT_TRUE(host::os::SetCurrentFolder(gone.string()));
    fs::remove(gone);
  };
  for (const char* variable : {"ENGINE_USER_DIR", "HOME"}) {
    SCOPED_TRACE(variable);
    std::optional<test_support::ScopedEnv> home, user, dataHome;
    dataHome.emplace("XDG_DATA_HOME", std::nullopt);
    if (std::string(variable) == "HOME") user.emplace("ENGINE_USER_DIR", std::nullopt);
    home.emplace(variable, relative);
    startInGone();
    bool ran = false;
    const std::string printed = StartAndTakeStandardError(ran);
    SetLogFile(nullptr);
    const bool madeBesideTheProgram = fs::exists(programFolder / relative);
    fs::remove_all(programFolder / relative);
    EXPECT_TRUE(ran);
    EXPECT_NE(printed.find("The user folder is named relative to the folder the game was started "
                           "in (" +
                           std::string(variable) + "=" + relative +
                           "), which is no longer there: the log and saves go to \"" +
                           programFolder.string() + "\""),
              std::string::npos)
        << printed;
    EXPECT_FALSE(madeBesideTheProgram);
    EXPECT_FALSE(fs::exists(mGame / relative));
  }

  startInGone();
  SetGameDefaults();
  testing::internal::CaptureStderr();
  bool ran = false;
  const int code = PlatformMain(
      "qev --multiple -wd=game", [&](TPlatform&, const char*) { ran = true; }, false,
      MemoryWindows);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ran);
  EXPECT_EQ(code, 1);
  EXPECT_NE(printed.find("Could not switch to \"game\": it is taken from the folder the game was "
                         "started in, which is no longer there; the game does not start"),
            std::string::npos)
      << printed;
}

// A folder where the log file should be: the game runs without a log, and
// says so on standard error with the system's reason.
TEST_F(StartupTest, AFolderInTheLogFilesPlaceIsReported) {
  const fs::path log = mRoot / "user" / "logfile.txt";
  fs::create_directories(log / "inside");
  bool ran = false;
  const std::string printed = StartAndTakeStandardError(ran);
  EXPECT_TRUE(ran);
  EXPECT_NE(printed.find("The log \"" + log.string() +
                         "\" cannot be written (Is a directory): the game keeps no log"),
            std::string::npos)
      << printed;
  EXPECT_TRUE(fs::is_directory(log / "inside"));
}

// A "-wd=" folder that cannot be entered is named on standard error and in
// the log (which starts only after the switch), with the reason; the game
// does not start, and ends with 1.
TEST_F(StartupTest, AWorkingFolderThatCannotBeEnteredIsNamed) {
  const fs::path missing = mRoot / "no such game";
  bool ran = false;
  SetGameDefaults();
  testing::internal::CaptureStderr();
  const int code = PlatformMain(
      "qev --multiple -wd=\"" + missing.string() + "\"",
      [&](TPlatform&, const char*) { ran = true; }, false, MemoryWindows);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(ran);
  const std::string said = "Could not switch to \"" + missing.string() +
                           "\": No such file or directory; the game does not start";
  EXPECT_EQ(printed, said + "\n");
  std::stringstream log;
  log << std::ifstream(mRoot / "user" / "logfile.txt").rdbuf();
  EXPECT_NE(log.str().find("Switching current directory to: " + missing.string()), std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find(said), std::string::npos) << log.str();
}

// Sets or clears a folder's immutable flag; false where the file system or
// the user's rights do not allow it.
bool SetImmutable(const fs::path& folder, bool immutable) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (set) {
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return set;
}

// Makes a folder one that nothing may be made in or removed from, while it
// lives: immutable where the file system allows it (that holds for root as
// well), else without write permission. Writable() tells whether that took.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(const fs::path& folder)
      : mFolder(folder), mImmutable(SetImmutable(folder, true)) {
    if (!mImmutable)
      fs::permissions(folder,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
  }
  ~UnwritableFolder() {
    if (mImmutable)
      SetImmutable(mFolder, false);
    else
      fs::permissions(mFolder, fs::perms::owner_write, fs::perm_options::add);
  }
  bool Writable() const { return access(mFolder.c_str(), W_OK) == 0; }

 private:
  fs::path mFolder;
  bool mImmutable;
};

// A user folder the game cannot write: it saves nothing, and says where its
// log really goes: over the earlier run's log file (emptied first) when that
// file can still be written, and nowhere when there is none.
TEST_F(StartupTest, AnUnwritableUserFolderIsReportedAsItIs) {
  for (const bool earlierLog : {true, false}) {
    SCOPED_TRACE(earlierLog ? "with an earlier log" : "without a log");
    const fs::path user = mRoot / (earlierLog ? "user-with-log" : "user-without-log");
    fs::create_directories(user);
    if (earlierLog) std::ofstream(user / "logfile.txt") << "an earlier run's line\n";
    setenv("ENGINE_USER_DIR", user.c_str(), 1);
    std::string printed;
    {
      const UnwritableFolder locked(user);
      if (locked.Writable()) GTEST_SKIP() << "no way to make a folder unwritable here";
      SetGameDefaults();
      testing::internal::CaptureStderr();
      PlatformMain(
          "qev --multiple -wd=\"" + mGame.string() + "\"",
          [](TPlatform&, const char*) { Log("this run's line"); }, false, MemoryWindows);
      printed = testing::internal::GetCapturedStderr();
      SetLogFile(nullptr);
    }
    std::stringstream log;
    log << std::ifstream(user / "logfile.txt").rdbuf();
    if (earlierLog) {
      EXPECT_NE(
          printed.find("The user folder \"" + user.string() +
                       "\" cannot be written: the game saves nothing; its log is written over "
                       "the earlier run's \"" +
                       (user / "logfile.txt").string() + "\""),
          std::string::npos)
          << printed;
      EXPECT_NE(log.str().find("this run's line"), std::string::npos) << log.str();
      EXPECT_EQ(log.str().find("an earlier run's line"), std::string::npos) << log.str();
    } else {
      EXPECT_NE(printed.find("The user folder \"" + user.string() +
                             "\" cannot be written: the game keeps no log and saves nothing"),
                std::string::npos)
          << printed;
      EXPECT_FALSE(fs::exists(user / "logfile.txt"));
    }
  }
}

}  // namespace
