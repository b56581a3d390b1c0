// The running game on a machine whose memory runs out in a band: the game's
// own small allocations are made, the display's large surfaces are not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "../running_game_fixture.h"
#include "core/render/renderer/renderer.h"
#include "support/failing_allocations.h"

namespace {

namespace fs = std::filesystem;
using test_support::FailingAllocations;

class GameOutOfMemoryTest : public RunningGameTest {
 protected:
  GameOutOfMemoryTest() : RunningGameTest("game-out-of-memory") {}
};

// The smallest game, saving its count as it plays, five times a second.
std::string CopySavingGame(const fs::path& root) {
  const fs::path game = root / "game";
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "examples/smallest", game, fs::copy_options::recursive);
  std::ofstream(game / "assets/scripts/mainloop.lua") << R"(
hadex.SetDisplay(640, 480, false)
if state.GetNumUsers() == 0 then state.CreateNewUser("player") end
hadex.StartTimer(200, function()
  gPlays = value.AddToValue("game.plays", 1, true)
  print("plays " .. gPlays)
  return true
end)
DoModal("scenes/hello.lua")
platform.Exit(0)
)";
  return game.string();
}

// Memory that runs out for every block of a megabyte or more once the game
// plays and has saved (what an address-space limit of some tens of
// megabytes leaves a game of this size): the full-screen display that the
// game then asks for cannot be made, where full screen worked before. The game takes the display's
// fall-back, then ends as memory running out ends it, within seconds, with exit code 1, saying so
// once on standard error; what it saved is there. It does not try the display again and again for
// good. (The run is cut a minute after memory ran out, a time a loaded machine meets.)
TEST_F(GameOutOfMemoryTest,
       ADisplayThatCannotBeMadeForWantOfMemoryEndsTheGameAsMemoryRunningOutDoes) {
  const std::string game = CopySavingGame(mData.Path());
  SetGameDefaults();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Memory comes back a minute after it ran out, when the game still runs
  // by then (a game that tries its display again and again does not even
  // run its frames' tasks): the run is then cut.
  std::atomic<bool> cut{false};
  std::atomic<bool> armed{false};
  std::mutex ending;
  std::condition_variable ended;
  bool over = false;
  std::thread limit([&] {
    std::unique_lock<std::mutex> hold(ending);
    ended.wait(hold, [&] { return over || armed.load(); });
    if (ended.wait_for(hold, std::chrono::minutes(1), [&] { return over; })) return;
    cut = true;
    FailingAllocations::Stop();
  });
  const int code = PlatformMain(
      "qev --multiple -wd=" + game,
      [&](TPlatform& platform, const char* commandLine) {
        platform.AddTask(std::make_unique<TickScript>([&](int) {
          if (cut) {
            platform.Exit(0);
            return false;
          }
          if (armed) return true;
          TRenderer* renderer = platform.Impl().Renderer();
          if (AskTheGame("return gPlays") != "2" || renderer == nullptr ||
              !renderer->Display().IsDisplayReady())
            return true;
          FailingAllocations::FailFrom(1u << 20);
          {
            const std::lock_guard<std::mutex> hold(ending);
            armed = true;
          }
          ended.notify_all();
          // As the game's full-screen option asks for it: full screen worked
          // before (the player's stored mode at the start).
          platform.SetDisplay(800, 600, true);
          return true;
        }));
        GameMain(platform, commandLine);
        FailingAllocations::Stop();
      },
      false, MemoryWindows);
  FailingAllocations::Stop();
  {
    const std::lock_guard<std::mutex> hold(ending);
    over = true;
  }
  ended.notify_all();
  limit.join();
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(cut) << "the game still ran a minute after memory ran out\n" << Log();
  EXPECT_EQ(code, 1) << said;
  EXPECT_EQ(CountOf(said, "The game ran out of memory"), 1u) << said;
  EXPECT_NE(said.find("The game ran out of memory: its display (800x600, in a window or full "
                      "screen) cannot be made"),
            std::string::npos)
      << said;
  EXPECT_NE(printed.find("plays 2\n"), std::string::npos) << printed << said;
  EXPECT_TRUE(fs::is_regular_file(mData / "user/prefs.dat"));
}

}  // namespace
