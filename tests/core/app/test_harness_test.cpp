#include "core/app/test_harness.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/platform/log/log.h"
#include "host/window/memory/memory_window_backend.h"
#include "host/window/window_system.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

using host::window::MemoryHostWindow;
using host::window::MessageId;

// Whether the library at `path` is loaded in the process now.
bool IsResident(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// The command line the loaded test harness's hook was given.
std::string SeenByHook() {
  void* handle = dlopen(HOOKED_HARNESS_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return "(not loaded)";
  auto seen = reinterpret_cast<const char* (*)()>(dlsym(handle, "HarnessTestSeenLine"));
  std::string line = seen != nullptr ? seen() : "(no export)";
  dlclose(handle);
  return line;
}

// The log goes to a scratch folder; the harness's variables start unset.
class TestHarnessTest : public testing::Test {
 protected:
  void SetUp() override { SetLogFile(mFolder.Path().c_str()); }
  void TearDown() override { SetLogFile(nullptr); }
  std::string LogText() const { return mFolder.Read("logfile.txt"); }

  test_support::TempFolder mFolder{"test-harness"};
  test_support::ScopedEnv mLine{"HARNESS_TEST_COMMAND_LINE", nullptr};
  test_support::ScopedEnv mWindow{"HARNESS_TEST_WINDOW", nullptr};
};

// The first library that exists is loaded and stays loaded; its hook sees
// the command line and its replacement is what the caller reads on.
TEST_F(TestHarnessTest, TheHookReplacesTheCommandLineAndAnswersItsWindow) {
  test_support::ScopedEnv line{"HARNESS_TEST_COMMAND_LINE", "qev --multiple options=from=harness"};
  test_support::ScopedEnv window{"HARNESS_TEST_WINDOW", "a00001"};
  std::string commandLine = "qev -wd=game";
  {
    TTestHarness harness;
    ASSERT_TRUE(harness.LoadTestHarness({mFolder / "missing/lvHarness.so", HOOKED_HARNESS_LIBRARY},
                                        commandLine));
    EXPECT_TRUE(harness.IsLoaded());
    EXPECT_EQ(harness.WindowId(), 0xa00001u);
    EXPECT_EQ(commandLine, "qev --multiple options=from=harness");
    EXPECT_EQ(SeenByHook(), "qev -wd=game");
    EXPECT_TRUE(IsResident(HOOKED_HARNESS_LIBRARY));
  }
  EXPECT_FALSE(IsResident(HOOKED_HARNESS_LIBRARY));
  EXPECT_EQ(LogText(), "");
}

TEST_F(TestHarnessTest, AHookThatLeavesTheCommandLineChangesNothing) {
  std::string commandLine = "qev -wd=game";
  TTestHarness harness;
  ASSERT_TRUE(harness.LoadTestHarness({HOOKED_HARNESS_LIBRARY}, commandLine));
  EXPECT_EQ(commandLine, "qev -wd=game");
  EXPECT_EQ(harness.WindowId(), 0u);
}

// A library without the hook is closed again; the next place is still tried.
TEST_F(TestHarnessTest, ALibraryWithoutTheHookIsClosedAndChangesNothing) {
  test_support::ScopedEnv line{"HARNESS_TEST_COMMAND_LINE", "replaced"};
  std::string commandLine = "qev";
  TTestHarness alone;
  EXPECT_FALSE(alone.LoadTestHarness({UNHOOKED_HARNESS_LIBRARY}, commandLine));
  EXPECT_FALSE(alone.IsLoaded());
  EXPECT_FALSE(IsResident(UNHOOKED_HARNESS_LIBRARY));
  EXPECT_EQ(commandLine, "qev");

  TTestHarness second;
  EXPECT_TRUE(
      second.LoadTestHarness({UNHOOKED_HARNESS_LIBRARY, HOOKED_HARNESS_LIBRARY}, commandLine));
  EXPECT_EQ(commandLine, "replaced");
  EXPECT_FALSE(IsResident(UNHOOKED_HARNESS_LIBRARY));
  EXPECT_EQ(LogText(), "");
}

// No library: nothing happens and nothing is logged. A file that is not a
// library is reported once and passed over.
TEST_F(TestHarnessTest, AMissingHarnessIsSkippedSilentlyABrokenOneIsLogged) {
  std::string commandLine = "qev";
  TTestHarness missing;
  EXPECT_FALSE(missing.LoadTestHarness({mFolder / "lvHarness.so", mFolder / "assets/lvHarness.so"},
                                       commandLine));
  EXPECT_FALSE(missing.LoadTestHarness({}, commandLine));
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(commandLine, "qev");
  EXPECT_EQ(LogText(), "");

  mFolder.Write("broken/lvHarness.so", "not a library");
  TTestHarness broken;
  EXPECT_FALSE(broken.LoadTestHarness({mFolder / "broken/lvHarness.so"}, commandLine));
  EXPECT_EQ(commandLine, "qev");
  const std::string log = LogText();
  EXPECT_EQ(test_support::CountOccurrences(log, "Test harness "), 1) << log;
  EXPECT_NE(log.find("broken/lvHarness.so not loaded"), std::string::npos) << log;
}

TEST_F(TestHarnessTest, TheInstallationPlacesAreBesideTheExecutableAndInItsAssets) {
  const auto paths = TTestHarness::InstallationPaths();
  ASSERT_EQ(paths.size(), 2u);
  const std::string folder = paths[0].substr(0, paths[0].rfind('/'));
  EXPECT_EQ(paths[0], folder + "/lvHarness.so");
  EXPECT_EQ(paths[1], folder + "/assets/lvHarness.so");
}

// The quit message reaches the harness's window as a window of another
// program; without one, or once it is gone, nothing is posted.
TEST_F(TestHarnessTest, PostQuitReachesTheHarnessWindowOnly) {
  auto backend = std::make_unique<host::window::MemoryWindowBackend>();
  host::window::MemoryWindowBackend& memory = *backend;
  host::window::WindowSystem windows(std::move(backend));
  MemoryHostWindow& harnessWindow = memory.CreateHostWindow();
  MemoryHostWindow& closedWindow = memory.CreateHostWindow();
  closedWindow.Close();

  struct Case {
    const char* label;
    std::uint64_t windowId;
    bool reached;
  };
  for (const Case& c :
       {Case{"harness window", harnessWindow.NativeId(), true}, Case{"no window", 0, false},
        Case{"closed window", closedWindow.NativeId(), false}}) {
    SCOPED_TRACE(c.label);
    harnessWindow.ClearMessages();
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(c.windowId));
    test_support::ScopedEnv window{"HARNESS_TEST_WINDOW", hex};
    std::string commandLine = "qev";
    TTestHarness harness;
    ASSERT_TRUE(harness.LoadTestHarness({HOOKED_HARNESS_LIBRARY}, commandLine));
    harness.PostQuitToWindow(windows);
    const std::vector<MemoryHostWindow::Received> expected =
        c.reached ? std::vector<MemoryHostWindow::Received>{{MessageId::kQuit, 0, 0}}
                  : std::vector<MemoryHostWindow::Received>{};
    EXPECT_EQ(harnessWindow.Messages(), expected);
    EXPECT_TRUE(closedWindow.Messages().empty());
    // Nothing went to the calling thread's queue either.
    host::window::Message message;
    EXPECT_FALSE(windows.PeekMessage(message, host::window::PeekMode::kRemove));
  }
}

}  // namespace
