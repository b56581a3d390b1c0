// Scripts that try to crash, hang or grow the game, played on the memory
// backends from a small game folder (tests/game/hostile), one case a run,
// chosen on the command line.
#include <string>

#include "running_game_fixture.h"

namespace {

class HostileScriptsTest : public RunningGameTest {
 protected:
  HostileScriptsTest() : RunningGameTest("hostile-scripts") {}

  // Plays the case to the game's end; fills `printed` (standard output)
  // and `errors` (standard error).
  void Play(const std::string& name) {
    testing::internal::CaptureStderr();
    printed = RunSample([](TPlatform&) {}, [](TPlatform&) {}, name + "=1",
                        std::string(ENGINE_SOURCE_DIR) + "/tests/game/hostile");
    errors = testing::internal::GetCapturedStderr();
  }

  std::string printed;
  std::string errors;
};

// Sprites nested 30,000 deep in a window: the tree stops growing at its
// depth, which the script hears as the error of the AddChild that would go
// deeper; the frames draw, the deepest sprite measures its place, and the
// game ends as it should.
TEST_F(HostileScriptsTest, SpritesNestedWithoutEndStopAtTheTreesDepthAndTheFramesDraw) {
  Play("deep_tree");
  EXPECT_NE(printed.find("deep: refused after 999 levels: AddChild: the node is not attached, its scene "
                         "tree would be more than 1000 levels deep\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("deep: drawn, the deepest at 999,0 of 999\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
  EXPECT_EQ(errors, "");
}

// An error with no place and a new text every tick is named once on
// standard error, as the errors at one place are; the log has each.
TEST_F(HostileScriptsTest, AnErrorWithoutAPlaceEveryTickIsNamedOnce) {
  Play("error_storm");
  EXPECT_EQ(errors, "(unknown file): storm 1\n");
  EXPECT_EQ(CountOf(Log(), ": storm "), 299u) << Log();
  EXPECT_NE(printed.find("hostile: the game ends\n"), std::string::npos) << printed;
}

}  // namespace
