// Start-up with the optional test harness: its command line is the one the
// engine runs with, and its window hears the quit once the game's main
// routine is over, while the platform still stands.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app/platform.h"
#include "core/platform/gamestate/game_state.h"
#include "core/platform/log/log.h"
#include "game/game_defaults.h"
#include "game_folders_test.h"
#include "host/os/folders.h"
#include "host/window/memory/memory_window_backend.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace {

using host::window::MessageId;

// What reached windows of other programs, and whether the platform was
// still up then; kept by the test, since the backend goes with start-up.
struct HostDelivery {
  std::uint64_t nativeId;
  MessageId id;
  std::uintptr_t wParam;
  std::intptr_t lParam;
  bool gameReturned;
  bool platformAlive;
};

class RecordingBackend : public host::window::MemoryWindowBackend {
 public:
  RecordingBackend(std::vector<HostDelivery>& deliveries, const bool& gameReturned)
      : mDeliveries(deliveries), mGameReturned(gameReturned) {}
  void DeliverToHostWindow(std::uint64_t nativeId, MessageId id, std::uintptr_t wParam,
                           std::intptr_t lParam) override {
    mDeliveries.push_back(
        {nativeId, id, wParam, lParam, mGameReturned, TPlatform::GetInstance() != nullptr});
    MemoryWindowBackend::DeliverToHostWindow(nativeId, id, wParam, lParam);
  }

 private:
  std::vector<HostDelivery>& mDeliveries;
  const bool& mGameReturned;
};

class TestHarnessStartupTest : public GameFoldersTest {
 protected:
  TestHarnessStartupTest() : GameFoldersTest("harness-startup") {}
};

TEST_F(TestHarnessStartupTest, StartUpReadsTheHarnessCommandLineAndTellsItsWindowOfTheQuit) {
  mData.Write("game/assets/readme.txt", "a game folder");
  const std::string replaced = "qev --multiple -wd=" + (mData / "game") + " options=harnessmark=1";
  test_support::ScopedEnv line{"HARNESS_TEST_COMMAND_LINE", replaced};

  // The harness's window exists before start-up: the backend is made first.
  std::vector<HostDelivery> deliveries;
  bool gameReturned = false;
  auto backend = std::make_unique<RecordingBackend>(deliveries, gameReturned);
  const std::uint64_t harnessWindow = backend->CreateHostWindow().NativeId();
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(harnessWindow));
  test_support::ScopedEnv window{"HARNESS_TEST_WINDOW", hex};

  struct Seen {
    bool ran = false;
    std::string argument, cmdline, mark, folder;
  } seen;
  SetGameDefaults();
  const int code = PlatformMain(
      "qev",
      [&](TPlatform&, const char* commandLine) {
        seen.ran = true;
        seen.argument = commandLine;
        seen.cmdline = TGameState::Get()->GetState("cmdline").CStr();
        seen.mark = TPlatform::GetConfig("harnessmark").CStr();
        seen.folder = host::os::CurrentFolder();
        EXPECT_TRUE(deliveries.empty());
        gameReturned = true;
      },
      false,
      [&backend] { return std::make_unique<host::window::WindowSystem>(std::move(backend)); },
      {mData / "installation/lvHarness.so", HOOKED_HARNESS_LIBRARY});

  EXPECT_EQ(code, 0);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.argument, replaced);
  EXPECT_EQ(seen.cmdline, replaced);
  EXPECT_EQ(seen.mark, "1");
  EXPECT_EQ(seen.folder, host::os::CanonicalPath(mData / "game"));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].nativeId, harnessWindow);
  EXPECT_EQ(deliveries[0].id, MessageId::kQuit);
  EXPECT_EQ(deliveries[0].wParam, 0u);
  EXPECT_EQ(deliveries[0].lParam, 0);
  EXPECT_TRUE(deliveries[0].gameReturned);
  EXPECT_TRUE(deliveries[0].platformAlive);
  const std::string log = mData.Read("user/logfile.txt");
  EXPECT_EQ(log.find("Test harness"), std::string::npos) << log;
}

}  // namespace
