// The list of players in the sample's players panel, in the running game on
// the memory backends: a name typed into the panel's box makes a new player,
// who appears in the list lit as the current one; a click on another row makes that player the
// current one.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app/platform_impl.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/memory/png_file.h"
#include "host/window/input_messages.h"
#include "running_game_fixture.h"

namespace {

class PlayerListTest : public RunningGameTest {
 protected:
  PlayerListTest() : RunningGameTest("player-list") {}

  struct Step {
    std::function<bool(TPlatformImpl&)> ready;
    std::function<void(TPlatformImpl&)> act;
  };
  // Runs the steps, each once its frame is ready; a step that waits more
  // than 20 seconds ends the game. The frame each step acts on (or waited
  // on in vain) is written to ENGINE_TEST_FRAMES_DIR when that names a
  // folder.
  std::string Play(const std::vector<Step>& steps,
                   const std::string& game = std::string(ENGINE_SOURCE_DIR) + "/sample") {
    return RunSample(
        [&steps](TPlatform& platform) {
          TPlatformImpl& impl = platform.Impl();
          platform.AddTask(std::make_unique<TickScript>([&impl, &platform, &steps, next = size_t{0},
                                                         readySince = uint32_t{0},
                                                         waitingSince = uint32_t{0}](int) mutable {
            if (next >= steps.size()) return false;
            if (waitingSince == 0) waitingSince = platform.GetTime();
            if (platform.GetTime() > waitingSince + 20000) {
              SaveTestFrame(impl, "player-list-stuck-" + std::to_string(next) + ".png");
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x1B, 0});
              impl.Windows().PostInput(
                  {impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
              return false;
            }
            if (!steps[next].ready(impl)) {
              readySince = 0;
              return true;
            }
            if (readySince == 0) readySince = platform.GetTime();
            if (platform.GetTime() < readySince + 300) return true;
            SaveTestFrame(impl, "player-list-" + std::to_string(next) + ".png");
            steps[next].act(impl);
            ++next;
            readySince = 0;
            waitingSince = 0;
            return true;
          }));
        },
        [](TPlatform&) {}, "splashtime=0", game);
  }
  static std::function<void(TPlatformImpl&)> TypeName(std::string name) {
    return [name](TPlatformImpl& impl) {
      for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), name))
        impl.Windows().PostInput(message);
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x0D, 0});
    };
  }
  static std::function<void(TPlatformImpl&)> ClickAt(int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) { PostClick(impl, x, y); };
  }
  // The left button pressed at a point and held, then let go there.
  static std::function<void(TPlatformImpl&)> Hold(int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) {
      const auto at = host::window::PackPoint(x, y);
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0, at});
      impl.Windows().PostInput(
          {impl.MainWindow(), host::window::MessageId::kLeftButtonDown, 1, at});
    };
  }
  static std::function<void(TPlatformImpl&)> Release(int32_t x, int32_t y) {
    return [x, y](TPlatformImpl& impl) {
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonUp, 0,
                                host::window::PackPoint(x, y)});
    };
  }
  // Holds once `ms` of frames have passed since it was first asked.
  static std::function<bool(TPlatformImpl&)> Waited(uint32_t ms) {
    return HeldFor([](TPlatformImpl&) { return true; }, ms);
  }
};

TEST_F(PlayerListTest, ARowClickedMakesThatPlayerCurrent) {
  const auto firstRowLit = [](TPlatformImpl& impl) {
    return PlayerRowLit(impl, 0) && !PlayerRowShown(impl, 1);
  };
  const auto secondRowLit = [](TPlatformImpl& impl) {
    return PlayerRowLit(impl, 1) && PlayerRowShown(impl, 0) && !PlayerRowLit(impl, 0);
  };
  const auto firstRowLitAgain = [](TPlatformImpl& impl) {
    return PlayerRowLit(impl, 0) && PlayerRowShown(impl, 1) && !PlayerRowLit(impl, 1);
  };
  const std::string first = Play({{TitleMenuShown, ClickAt(400, 535)},  // Players
                                  {firstRowLit, TypeName("Bo")},
                                  {secondRowLit, ClickAt(kPlayerRowX, PlayerRowY(0))},
                                  {firstRowLitAgain, ClickAt(310, 440)},  // Back
                                  {TitleMenuShown, ClickAt(400, 475)}});  // Quit
  size_t last = 0;
  for (const char* note :
       {"sample: players shown: player\n", "sample: player Bo\n", "sample: player player\n",
        "sample: players closed\n", "sample: menu quit\n"}) {
    const size_t at = first.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << first;
    last = at;
  }
}

// Seven players fill more than the list's four rows: the arrows step
// through all of them after the rows were filled again for each new player.
// The Up arrow brings the first player back into the first row, Down the
// last into the last row, and a click on each makes that player current.
TEST_F(PlayerListTest, TheArrowsReachEveryPlayerOfALongList) {
  const auto lit = [](int row) {
    return [row](TPlatformImpl& impl) { return PlayerRowLit(impl, row); };
  };
  // The current player scrolled out of the last row, every row showing and
  // at rest (a click on a row lands on the row that rests there).
  const auto scrolledUp = [](TPlatformImpl& impl) {
    return !PlayerRowLit(impl, 3) && PlayerRowShown(impl, 0) && PlayerRowShown(impl, 3) &&
           PlayerRowsAtRest(impl);
  };
  const auto scrolledDown = [](TPlatformImpl& impl) {
    return !PlayerRowLit(impl, 0) && PlayerRowShown(impl, 0) && PlayerRowShown(impl, 3) &&
           PlayerRowsAtRest(impl);
  };
  // Names typed one after the other into the box, which keeps its text:
  // "A", "AB", ... "ABCDEF", with "player" seven players.
  const std::string printed = Play({{TitleMenuShown, ClickAt(400, 535)},  // Players
                                    {lit(0), TypeName("A")},
                                    {lit(1), TypeName("B")},
                                    {lit(2), TypeName("C")},
                                    {lit(3), TypeName("D")},
                                    {lit(3), TypeName("E")},
                                    {lit(3), TypeName("F")},
                                    {lit(3), ClickAt(kPlayerRowX, kPlayerUpY)},
                                    {scrolledUp, ClickAt(kPlayerRowX, kPlayerUpY)},
                                    {scrolledUp, ClickAt(kPlayerRowX, kPlayerUpY)},
                                    {scrolledUp, ClickAt(kPlayerRowX, PlayerRowY(0))},
                                    {lit(0), ClickAt(kPlayerRowX, kPlayerDownY)},
                                    {scrolledDown, ClickAt(kPlayerRowX, kPlayerDownY)},
                                    {scrolledDown, ClickAt(kPlayerRowX, kPlayerDownY)},
                                    {scrolledDown, ClickAt(kPlayerRowX, PlayerRowY(3))},
                                    // Up held: the list steps on by itself.
                                    {lit(3), Hold(kPlayerRowX, kPlayerUpY)},
                                    {Waited(1500), Release(kPlayerRowX, kPlayerUpY)},
                                    {PlayerRowsAtRest, ClickAt(310, 440)},  // Back
                                    {TitleMenuShown, ClickAt(400, 475)}});  // Quit
  size_t last = 0;
  for (const char* note : {"sample: player ABCDEF\n", "sample: player player\n",
                           "sample: player ABCDEF\n", "sample: players closed\n"}) {
    const size_t at = printed.find(note, last);
    ASSERT_NE(at, std::string::npos) << note << " missing or out of order in:\n" << printed;
    last = at + 1;
  }
  // A row slid out of the list's window leaves nothing to draw, which is
  // no device error: stepping and holding the arrows log none.
  EXPECT_EQ(CountOf(Log(), "DX Error"), 0u) << Log();
}

// A game without the players panel shows the title menu's "Players" button
// disabled, as the menu does for every scene the game lacks: a click on it
// opens nothing, and the menu goes on working.
TEST_F(PlayerListTest, WithoutThePanelThePlayersButtonIsDisabled) {
  namespace fs = std::filesystem;
  const fs::path game = mData / "game";
  fs::copy(fs::path(ENGINE_SOURCE_DIR) / "sample", game, fs::copy_options::recursive);
  ASSERT_TRUE(fs::remove(game / "assets/scenes/players.lua"));
  // An enabled button is blue, a disabled one grey.
  uint32_t players = 0;
  const auto readPlayers = [&players](TPlatformImpl& impl) {
    players = FramePixel(impl, 300, 535);
    PostClick(impl, 400, 535);
  };
  // Should the click have covered the menu, the close request ends the game.
  const auto anyFrame = [](TPlatformImpl&) { return true; };
  const auto close = [](TPlatformImpl& impl) {
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kClose, 0, 0});
  };
  const std::string printed = Play({{TitleMenuShown, readPlayers},
                                    {TitleMenuShown, ClickAt(400, 475)},  // Quit
                                    {anyFrame, close}},
                                   game.string());
  EXPECT_EQ(printed.find("sample: menu players"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: menu quit"), std::string::npos) << printed;
  const int red = static_cast<int>((players >> 16) & 0xFF);
  const int blue = static_cast<int>(players & 0xFF);
  EXPECT_LT(std::abs(blue - red), 40) << std::hex << players;
  EXPECT_EQ(Log().find("players.lua"), std::string::npos) << Log();
}

}  // namespace
