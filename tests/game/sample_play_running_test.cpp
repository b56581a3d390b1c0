// The sample game played as a player plays it, on the memory backends with
// real input events: game keys keep still while a text box takes the keys
// and when other modifiers are held; every screen has its way back to the
// title; the options keep the music and effects levels and the hint choice,
// which the room follows; a press where a found object was, without a move,
// is a miss; the end of a level says well done; one gesture changes one
// screen (a title button and a key in one instant, a double click); a held
// key acts on its press; and the garden's paths go with the garden.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/app/platform_impl.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_object.h"
#include "host/display/memory/memory_presenter.h"
#include "lua/lauxlib.h"
#include "running_game_fixture.h"

namespace {

using host::window::MessageId;
using host::window::PackPoint;

// What the frame shows. The players panel's name box is white; the options
// panel dims the title and shows its blue "Back" button low in the middle;
// the board's background is a dark navy; the garden, the room and the board
// show "Back to the title" in their top left corner.
bool NameBoxShown(TPlatformImpl& impl) { return FramePixel(impl, 350, 262) == 0xFFFFFF; }
bool OptionsShown(TPlatformImpl& impl) {
  return (FramePixel(impl, 100, 100) & 0xFF) < 70 && (FramePixel(impl, 320, 500) & 0xFF) > 150;
}
bool BackButtonShown(TPlatformImpl& impl) { return (FramePixel(impl, 30, 30) & 0xFF) > 150; }
// The navy with "Back to the title" over it (the title dimmed by the pause
// screen is as dark, without the button).
bool BoardShown(TPlatformImpl& impl) {
  const uint32_t c = FramePixel(impl, 20, 300);
  return ((c >> 16) & 0xFF) < 30 && ((c >> 8) & 0xFF) < 35 && (c & 0xFF) > 35 && (c & 0xFF) < 60 &&
         BackButtonShown(impl);
}
bool GardenShown(TPlatformImpl& impl) {
  return BackButtonShown(impl) && !TitleMenuShown(impl) && !BoardShown(impl) && !HogRoomReady(impl);
}
// Escape's question is open over the layer of that name.
bool QuestionOver(const std::string& name) { return LayerUnderTheQuestion() == name; }

// Pixels of the room's "Well done!" gold in the middle of the frame.
int WellDoneGold(TPlatformImpl& impl) {
  return CountPixels(impl, 200, 240, 600, 320, [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 235 && g > 195 && g < 240 && b > 95 && b < 160;
  });
}

// A digest of the frame's pixels in a rectangle, to tell whether a part of
// the screen changed.
uint64_t RegionDigest(TPlatformImpl& impl, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  if (!impl.DisplaySystem()) return 0;
  uint64_t digest = 1469598103934665603ull;
  ReadLastFrame(impl, [&](const host::display::memory::Picture& frame) {
    for (uint32_t y = y0; y < y1 && y < frame.height; ++y)
      for (uint32_t x = x0; x < x1 && x < frame.width; ++x)
        digest = (digest ^ (frame.At(x, y) & 0xFFFFFF)) * 1099511628211ull;
  });
  return digest;
}

// An options slider's gold knob around x on the track at y.
bool KnobAt(TPlatformImpl& impl, int32_t x, int32_t y) {
  const auto gold = [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 190 && g > 140 && b < 130;
  };
  return CountPixels(impl, static_cast<uint32_t>(x - 6), static_cast<uint32_t>(y - 8),
                     static_cast<uint32_t>(x + 6), static_cast<uint32_t>(y + 8), gold) > 30;
}
// The options' "Rarely" button lit (green) as the hint choice.
bool RarelyLit(TPlatformImpl& impl) {
  const uint32_t c = FramePixel(impl, 360, 368);
  const uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  return g > r + 30 && g > b + 30;
}
// The scene editor's yellow help line over the garden's dark grass.
bool EditorHelpShown(TPlatformImpl& impl) {
  const auto yellow = [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 190 && g > 160 && b < 120;
  };
  return CountPixels(impl, 150, 508, 650, 530, yellow) > 100;
}
// Where the garden's red beetle is across (the mean x of its red pixels in
// the grass), -1 when it is not seen.
int BeetleX(TPlatformImpl& impl) {
  int64_t sum = 0;
  int count = 0;
  ReadLastFrame(impl, [&](const host::display::memory::Picture& frame) {
    for (uint32_t y = 470; y < 600 && y < frame.height; ++y)
      for (uint32_t x = 0; x < frame.width; ++x) {
        const uint32_t c = frame.At(x, y);
        if (((c >> 16) & 0xFF) > 170 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80) {
          sum += x;
          ++count;
        }
      }
  });
  return count < 20 ? -1 : static_cast<int>(sum / count);
}

// The names after "sample: <note>" (blank-separated) in `printed`.
std::vector<std::string> NamesAfter(const std::string& printed, const std::string& note) {
  std::vector<std::string> names;
  const size_t at = printed.find("sample: " + note);
  if (at == std::string::npos) return names;
  const size_t from = at + 8 + note.size();
  std::string name;
  for (size_t i = from; i < printed.size() && printed[i] != '\n'; ++i) {
    if (printed[i] == ' ') {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += printed[i];
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

// Presses an arrow of the players list, as a player does to reach its end:
// once the list's rows have stood still for 400 ms, a press; then the rows
// move, or they stay as they are for 2.5 s. Two presses in a row that move
// nothing mean the end. As a step's `ready`: it holds at the end. `moves`
// counts the presses that moved the rows.
class ScrollToTheEnd {
 public:
  ScrollToTheEnd(int32_t arrowY, int* moves) : mArrowY(arrowY), mMoves(moves) {}

  bool operator()(TPlatformImpl& impl) {
    if (mStill >= 2) return true;
    const uint64_t rows = RegionDigest(impl, 420, 190, 740, 410);
    const uint32_t now = impl.GetTime();
    if (mPressed) {
      if (rows != mPressedOn) {
        ++*mMoves;
        mStill = 0;
      } else if (now - mSince < 2500) {
        return false;
      } else if (++mStill >= 2) {
        return true;
      }
      mPressed = false;
      mRows = rows;
      mSince = now;
      return false;
    }
    if (rows != mRows || mSince == 0) {
      mRows = rows;
      mSince = now;
      return false;
    }
    if (now - mSince < 400) return false;
    mPressed = true;
    mPressedOn = rows;
    mSince = now;
    PostClick(impl, kPlayerRowX, mArrowY);
    return false;
  }

 private:
  int32_t mArrowY;
  int* mMoves;
  uint64_t mRows = 0;
  uint64_t mPressedOn = 0;
  uint32_t mSince = 0;
  bool mPressed = false;
  int mStill = 0;
};

// The answers of Escape's dialog away from the title.
const auto kLeaveForTheTitle = ClickAt(400, 285);
const auto kLeaveQuit = ClickAt(317, 357);
const auto kLeaveStay = ClickAt(483, 357);

class SamplePlayTest : public RunningGameTest {
 protected:
  SamplePlayTest() : RunningGameTest("sample-play") {}
};

TEST_F(SamplePlayTest, GameKeysKeepStillWhileTheyTypeOrWithOtherModifiers) {
  const auto typeName = [](TPlatformImpl& impl) {
    PostKey(impl, 'H', 'h');
    PostKey(impl, 'M', 'm');
    PostKey(impl, 'R', 'r');
    PostCtrlKey(impl, 'D');
    PostKey(impl, 0x0D);
  };
  const auto gardenKeys = [](TPlatformImpl& impl) {
    PostCtrlKey(impl, 'D');  // the editor's key, not the paths'
    PostKey(impl, 'M', 'm'); // the title's key, gone with the title
    PostKey(impl, 'D', 'd');
  };
  const auto boardKeys = [](TPlatformImpl& impl) {
    PostCtrlKey(impl, 'R');
    PostClick(impl, 110, 28);  // Back to the title
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(
      {
          {TitleMenuShown, ClickAt(400, 535)},                                 // Players
          {NameBoxShown, typeName},                                            //
          {NameBoxShown, ClickAt(310, 440)},                                   // Back
          {TitleMenuShown, [](TPlatformImpl& impl) { PostAltKey(impl, 'M'); }}, // mute
          {TitleMenuShown, [](TPlatformImpl& impl) { PostAltKey(impl, 'M'); }}, // sound on
          {TitleMenuShown, ClickAt(400, 355)},                                 // Garden
          {GardenShown, gardenKeys},
          {GardenShown, ClickAt(110, 30)},                                     // Back to the title
          {TitleMenuShown, [](TPlatformImpl& impl) { PostKey(impl, 'M', 'm'); }},
          {BoardShown, boardKeys},
          {TitleMenuShown, ClickAt(400, 475)},                                 // Quit
      },
      "keys", &reached);
  EXPECT_EQ(reached, 11u) << printed;
  ExpectNotesInOrder(printed, {"menu players", "player hmr", "players closed", "sound muted", "sound on",
                               "title closed: play", "garden shown", "paths shown", "back to the title",
                               "garden closed", "title shown", "match3 shown", "back to the title",
                               "match3 closed", "menu quit"});
  EXPECT_EQ(printed.find("sample: hog room"), std::string::npos) << printed;
  EXPECT_EQ(CountOf(printed, "sample: paths shown\n"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: match3 shown\n"), 1u) << printed;
  // One deal only: Ctrl+R is not R.
  EXPECT_EQ(CountOf(printed, "sample: match3 rubies "), 1u) << printed;
}

TEST_F(SamplePlayTest, OptionsKeepLevelsTheDisplayAndTheHintChoiceWhichTheRoomFollows) {
  size_t reached = 0;
  const std::string first = PlaySteps(
      {
          {TitleMenuShown, ClickAt(400, 415)},  // Options
          {OptionsShown, ClickAt(400, 199)},    // the middle of the music slider
          {OptionsShown, ClickAt(530, 378)},    // Hints: Never
          {OptionsShown, ClickAt(400, 440)},    // Full screen
          {OptionsShown, ClickAt(400, 500)},    // Back
          {TitleMenuShown, ClickAt(400, 415)},  // Options again
          {OptionsShown, ClickAt(400, 500)},    // Back
          {TitleMenuShown, [](TPlatformImpl& impl) { PostKey(impl, 'H', 'h'); }},
          {HogRoomReady, [](TPlatformImpl& impl) { PostKey(impl, ' ', ' '); }},
          {HogRoomReady, [](TPlatformImpl& impl) { PostKey(impl, 0x1B); }},
          {LeaveDialogShown, kLeaveForTheTitle},
          {TitleMenuShown, ClickAt(400, 475)},  // Quit
      },
      "options", &reached);
  EXPECT_EQ(reached, 12u) << first;
  ExpectNotesInOrder(first, {"options shown: music 75, sound 75, hints often, full screen off",
                             "music level 50", "hints never", "full screen on", "options closed",
                             "options shown: music 50, sound 75, hints never, full screen on",
                             "hog room shown, hints never", "hog hint off", "quit dialog: title",
                             "back to the title", "hog room closed: title", "menu quit"});
  EXPECT_EQ(first.find("sample: hog hint\n"), std::string::npos) << first;
  EXPECT_EQ(Log().find("attempt to index"), std::string::npos) << Log();

  const std::string second = PlaySteps({{TitleMenuShown, ClickAt(400, 415)},
                                        {OptionsShown, ClickAt(400, 500)},
                                        {TitleMenuShown, ClickAt(400, 475)}},
                                       "options-again", &reached);
  EXPECT_EQ(reached, 3u) << second;
  // The display chosen is the display the game starts with.
  ExpectNotesInOrder(second, {"options shown: music 50, sound 75, hints never, full screen on",
                              "menu quit"});
}

// The room: the first object found, then a press and release where it was
// with no move between (the object has flown off and gone): a miss. Then
// the others, and the level's end says "Well done!" over the room.
class RoomPlayer {
 public:
  std::unique_ptr<TTask> Task(TPlatform& platform) {
    return std::make_unique<TickScript>([this, &platform](int tick) { return Step(platform, tick); });
  }

  // Pixels of the well-done gold in the middle of the room before the last
  // find and after it.
  int goldBefore = -1;
  int goldAfter = -1;
  bool completed = false;
  bool timedOut = false;

 private:
  static int Gold(TPlatformImpl& impl) { return WellDoneGold(impl); }

  bool Step(TPlatform& platform, int tick) {
    TPlatformImpl& impl = platform.Impl();
    const uint32_t now = platform.GetTime();
    const auto post = [&](MessageId id, std::uintptr_t keys, int x, int y) {
      impl.Windows().PostInput({impl.MainWindow(), id, keys, PackPoint(x, y)});
    };
    if (tick == 1) mStart = now;
    if (!mPressedH && mTitle.Enough(impl, now)) {
      mPressedH = true;
      PostKey(impl, 'H', 'h');
    }
    if (now - mStart > 60000) {
      timedOut = true;
      return Leave(impl);
    }
    VHOGGame* game = VHOGGame::Current();
    if (!game || !game->IsReady()) {
      if (mPhase == 3 && !completed) {
        completed = true;
        mNext = now + 1500;
      }
      return !(completed && now >= mNext) || Leave(impl);
    }
    // The player clicks once the room shows.
    if (mPhase == 0 && mNext == 0) mNext = now + 100;
    if (now < mNext) return true;
    if (mPhase == 0) {
      const TVec2 at = game->GetRemaining().front()->GetAbsPosition();
      mX = static_cast<int>(at.x);
      mY = static_cast<int>(at.y);
      post(MessageId::kMouseMove, 0, mX, mY);
      post(MessageId::kLeftButtonDown, 1, mX, mY);
      post(MessageId::kLeftButtonUp, 0, mX, mY);
      mPhase = 1;
      mNext = now + 1200;  // flown off and hidden
    } else if (mPhase == 1) {
      post(MessageId::kLeftButtonDown, 1, mX, mY);
      post(MessageId::kLeftButtonUp, 0, mX, mY);
      mPhase = 2;
      mNext = now + 400;
    } else if (mPhase == 2) {
      if (game->GetRemaining().empty()) {
        mPhase = 3;
        mNext = now + 500;
        return true;
      }
      if (game->GetRemaining().size() == 1) goldBefore = Gold(impl);
      const TVec2 at = game->GetRemaining().front()->GetAbsPosition();
      PostClick(impl, static_cast<int>(at.x), static_cast<int>(at.y));
      mNext = now + 400;
    } else if (mPhase == 3 && goldAfter < 0) {
      goldAfter = Gold(impl);
      SaveTestFrame(impl, "room-well-done.png");
    }
    return true;
  }

  static bool Leave(TPlatformImpl& impl) {
    PostKey(impl, 0x1B);
    PostKey(impl, 0x0D);
    return false;
  }

  int mPhase = 0;
  bool mPressedH = false;
  TitleShownFor mTitle;
  int mX = 0, mY = 0;
  uint32_t mStart = 0;
  uint32_t mNext = 0;
};

TEST_F(SamplePlayTest, APressWhereAFoundObjectWasIsAMissAndTheEndSaysWellDone) {
  RoomPlayer player;
  const std::string printed =
      RunSample([&](TPlatform& platform) { platform.AddTask(player.Task(platform)); }, [](TPlatform&) {});
  ASSERT_FALSE(player.timedOut) << printed;
  EXPECT_TRUE(player.completed) << printed;
  ExpectNotesInOrder(printed, {"hog room shown, hints often", "hog found", "hog miss nothing", "hog found",
                               "hog room complete", "hog room well done", "hog room closed: found"});
  EXPECT_EQ(CountOf(printed, "sample: hog miss"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: hog found "), 5u) << printed;
  EXPECT_GT(player.goldAfter, player.goldBefore + 200) << player.goldBefore << " " << player.goldAfter;
}

}  // namespace

// The whole game once through, as a player goes: seven players made in the
// players panel, the list scrolled with its arrows to the first player and
// back down to the last, which is chosen; the options changed for that
// player (both levels, the hints), the room played to its end, the board
// played to a win (which goes back to the title), the garden's beetle sent
// to the pond and the editor switched on and off, then Escape's dialog and
// "Quit". Every step waits for its screen in the frames. The next start
// comes back with the player, the levels, the hint choice and the room's
// progress: its next level hides objects the first one did not.
TEST_F(SamplePlayTest, TheWholeGameOnceThroughAndItsChoicesKeptForTheNextStart) {
  // The left quarter of a slider's track (its knob rides 14 pixels in from
  // each end).
  constexpr int32_t kQuarter = 190 + 14 + (420 - 28) / 4;
  const auto typeName = [](std::string name) {
    return [name](TPlatformImpl& impl) {
      for (int i = 0; i < 8; ++i) PostKey(impl, 0x08);  // Backspace: the last name goes
      for (const char c : name) PostKey(impl, static_cast<std::uintptr_t>(std::toupper(c)), c);
      PostKey(impl, 0x0D);
    };
  };
  const auto lit = [](int row) {
    return [row](TPlatformImpl& impl) { return NameBoxShown(impl) && PlayerRowLit(impl, row); };
  };
  // The list scrolled away from the current player, every row showing and
  // at rest.
  const auto scrolledFrom = [](int row) {
    return [row](TPlatformImpl& impl) {
      return NameBoxShown(impl) && !PlayerRowLit(impl, row) && PlayerRowShown(impl, 0) &&
             PlayerRowShown(impl, 3) && PlayerRowsAtRest(impl);
    };
  };
  // One listed object clicked where it is drawn, once the room is ready;
  // the gold of the middle before the first is the room's own.
  int roomGold = -1;
  const auto findOne = [&roomGold](TPlatformImpl& impl) {
    if (roomGold < 0) roomGold = WellDoneGold(impl);
    VHOGGame* game = VHOGGame::Current();
    if (game == nullptr || game->GetRemaining().empty()) return;
    const TVec2 at = game->GetRemaining().front()->GetAbsPosition();
    PostClick(impl, static_cast<int>(at.x), static_cast<int>(at.y));
  };
  const auto wellDoneShown = [&roomGold](TPlatformImpl& impl) {
    return roomGold >= 0 && WellDoneGold(impl) > roomGold + 200;
  };
  const auto titleOnly = [](TPlatformImpl& impl) {
    return TitleMenuShown(impl) && !HogRoomReady(impl) && !BoardShown(impl);
  };
  // The board played by a bot's mouse until it is won, the won board
  // still on the screen.
  MatchThreeBot bot;
  const auto boardWon = [&bot](TPlatformImpl& impl) {
    if (!BoardShown(impl)) return false;
    bot.Frame(impl);
    return bot.won;
  };
  // The beetle walks from the left towards the pond's stone on the right.
  int beetleAtTheClick = -1;
  const auto sendToThePond = [&beetleAtTheClick](TPlatformImpl& impl) {
    beetleAtTheClick = BeetleX(impl);
    PostClick(impl, 560, 563);
  };
  const auto beetleWalked = [&beetleAtTheClick](TPlatformImpl& impl) {
    return GardenShown(impl) && !EditorHelpShown(impl) && beetleAtTheClick >= 0 &&
           BeetleX(impl) > beetleAtTheClick + 60;
  };
  const auto editorShown = [](TPlatformImpl& impl) {
    return GardenShown(impl) && EditorHelpShown(impl);
  };
  const auto gardenOnly = [](TPlatformImpl& impl) {
    return GardenShown(impl) && !EditorHelpShown(impl);
  };
  const auto f2 = [](TPlatformImpl& impl) { PostKey(impl, 0x71); };
  // The options as chosen: both knobs at a quarter, "Rarely" lit.
  const auto musicAtAQuarter = [](TPlatformImpl& impl) {
    return OptionsShown(impl) && KnobAt(impl, kQuarter, 199);
  };
  const auto bothAtAQuarter = [](TPlatformImpl& impl) {
    return OptionsShown(impl) && KnobAt(impl, kQuarter, 199) && KnobAt(impl, kQuarter, 274);
  };
  const auto optionsAsChosen = [bothAtAQuarter](TPlatformImpl& impl) {
    return bothAtAQuarter(impl) && RarelyLit(impl);
  };
  const auto optionsAsBefore = [](TPlatformImpl& impl) {
    return OptionsShown(impl) && !KnobAt(impl, kQuarter, 199) && !KnobAt(impl, kQuarter, 274) &&
           !RarelyLit(impl);
  };
  std::vector<Step> steps = {{TitleMenuShown, ClickAt(400, 535)}};  // Players
  for (int i = 1; i <= 7; ++i) steps.push_back({NameBoxShown, typeName("Pl" + std::to_string(i))});
  // Eight players in four rows, the last current: Up moves the rows four
  // times to the first player, who is chosen; Down four times to the last.
  int upMoves = 0, downMoves = 0;
  const auto nothing = [](TPlatformImpl&) {};
  steps.push_back({lit(3), nothing});
  steps.push_back({ScrollToTheEnd(kPlayerUpY, &upMoves), nothing, 60000});
  steps.push_back({scrolledFrom(3), ClickAt(kPlayerRowX, PlayerRowY(0))});  // "player"
  steps.push_back({lit(0), nothing});
  steps.push_back({ScrollToTheEnd(kPlayerDownY, &downMoves), nothing, 60000});
  steps.push_back({scrolledFrom(0), ClickAt(kPlayerRowX, PlayerRowY(3))});  // the last player
  const std::vector<Step> rest = {
      {lit(3), ClickAt(310, 440)},                // Back
      {TitleMenuShown, ClickAt(400, 415)},        // Options
      {optionsAsBefore, ClickAt(kQuarter, 199)},  // music at a quarter
      {musicAtAQuarter, ClickAt(kQuarter, 274)},  // effects at a quarter
      {bothAtAQuarter, ClickAt(400, 378)},        // Hints: Rarely
      {optionsAsChosen, ClickAt(400, 500)},       // Back
      {TitleMenuShown, [](TPlatformImpl& impl) { PostKey(impl, 'H', 'h'); }},
      {HogRoomReady, findOne},
      {HogRoomReady, findOne},
      {HogRoomReady, findOne},
      {HogRoomReady, findOne},
      {HogRoomReady, findOne},
      {wellDoneShown, nothing},
      {titleOnly, ClickAt(400, 295)},  // Match-three board
      {boardWon, nothing, 300000},
      {titleOnly, ClickAt(400, 355)},  // Garden
      {gardenOnly, sendToThePond},     // the pond's stone
      {beetleWalked, f2},              // the editor on
      {editorShown, f2},               // and off
      {gardenOnly, [](TPlatformImpl& impl) { PostKey(impl, 0x1B); }},
      {LeaveDialogShown, kLeaveQuit},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  size_t reached = 0;
  const std::string first = PlaySteps(steps, "whole", &reached);
  EXPECT_EQ(reached, steps.size()) << first;
  ExpectNotesInOrder(first, {"players shown: player",
                             "player Pl1",
                             "player Pl7",
                             "player player",
                             "player Pl7",
                             "players closed",
                             "options shown: music 75, sound 75, hints often",
                             "music level 25",
                             "sound level 25",
                             "hints rarely",
                             "options closed",
                             "hog room new level",
                             "hog room shown, hints rarely",
                             "hog room complete",
                             "hog room well done",
                             "hog room closed: found",
                             "match3 shown",
                             "match3 won",
                             "match3 closed",
                             "title closed: play",
                             "garden shown",
                             "creature sent to pond",
                             "editor on",
                             "editor off",
                             "quit dialog: yes"});
  EXPECT_EQ(CountOf(first, "sample: hog found "), 5u) << first;
  EXPECT_EQ(upMoves, 4);
  EXPECT_EQ(downMoves, 4);
  EXPECT_TRUE(bot.won) << bot.swaps << " swaps\n" << first;
  // The board went back by itself, once won.
  EXPECT_EQ(CountOf(first, "sample: back to the title"), 0u) << first;
  const std::vector<std::string> firstLevel = NamesAfter(first, "hog room to find: ");
  EXPECT_EQ(firstLevel.size(), 5u) << first;
  // The sample's own content reads without a warning or an error.
  EXPECT_EQ(Log().find(": warning: "), std::string::npos) << Log();

  const std::string second =
      PlaySteps({{TitleMenuShown, ClickAt(400, 415)},   // Options
                 {optionsAsChosen, ClickAt(400, 500)},  // Back
                 {TitleMenuShown, ClickAt(400, 535)},   // Players
                 {lit(3), ClickAt(310, 440)},           // Back
                 {TitleMenuShown, [](TPlatformImpl& impl) { PostKey(impl, 'H', 'h'); }},
                 {HogRoomReady, [](TPlatformImpl& impl) { PostKey(impl, 0x1B); }},
                 {LeaveDialogShown, kLeaveForTheTitle},
                 {titleOnly, ClickAt(400, 475)}},  // Quit
                "whole-again", &reached);
  EXPECT_EQ(reached, 8u) << second;
  // Pl7 played in the first run, made in it, and plays in this one.
  ExpectNotesInOrder(
      second, {"runs 2\n", "options shown: music 25, sound 25, hints rarely", "players shown: Pl7",
               "hog room new level", "hog room shown, hints rarely", "hog room closed: title",
               "menu quit"});
  // The room keeps which objects were hidden: its next level hides others.
  const std::vector<std::string> secondLevel = NamesAfter(second, "hog room to find: ");
  EXPECT_EQ(secondLevel.size(), 5u) << second;
  for (const std::string& name : secondLevel)
    EXPECT_EQ(std::find(firstLevel.begin(), firstLevel.end(), name), firstLevel.end())
        << name << "\n"
        << second;
}

// Every answer of every Escape dialog, and the title's ways after them: the
// M and H keys and every button of the title still open their screens, and
// the log holds no script error. A screen that ends by itself while the
// dialog is open (a won board, the room's "Well done!") waits for the
// answer under it.
namespace {

// The fixture's step, for the lists below.
struct StepAccess : RunningGameTest {
  using RunningGameTest::Step;
};
using PlayStep = StepAccess::Step;

bool NoDialogShown(TPlatformImpl& impl) {
  return !QuitDialogShown(impl) && !LeaveDialogShown(impl);
}
bool TitleAlone(TPlatformImpl& impl) {
  return TitleMenuShown(impl) && NoDialogShown(impl) && !HogRoomReady(impl) && !BoardShown(impl);
}
bool BoardAlone(TPlatformImpl& impl) { return BoardShown(impl) && NoDialogShown(impl); }
bool RoomAlone(TPlatformImpl& impl) { return HogRoomReady(impl) && NoDialogShown(impl); }
bool GardenAlone(TPlatformImpl& impl) { return GardenShown(impl) && NoDialogShown(impl); }
bool BoardUnderDialog(TPlatformImpl& impl) {
  return LeaveDialogShown(impl) && QuestionOver("match3");
}
bool RoomUnderDialog(TPlatformImpl& impl) { return HogRoomReady(impl) && LeaveDialogShown(impl); }

// The sample's match-three game, while a board is dealt and settled.
R3Game* SettledBoard() {
  lua_State* L = MainState();
  auto* game = dynamic_cast<R3Game*>(ILuaPackage::FindPackage(L, "r3"));
  if (game == nullptr || game->GetBoard() == nullptr || game->Pieces().empty() ||
      game->IsBlocked() || game->AreMatchesPending())
    return nullptr;
  return game;
}

// Wins the open board at once by the game's own rules: every lock and mark
// hit, then rubies counted towards the goal until it is met. (Played out by
// the mouse a win takes a minute of the sanitized game; the whole game's
// test plays one.)
void WinTheBoard(TPlatformImpl&) {
  R3Game* game = SettledBoard();
  if (game == nullptr) return;
  R3Board& board = *game->GetBoard();
  R3GridPos ruby{-1, -1};
  for (const auto& [pos, piece] : game->Pieces()) {
    const R3Cell* cell = board.CellAt(pos);
    for (int hits = 0; hits < 16 && cell != nullptr && (cell->locks != 0 || cell->marks != 0);
         ++hits)
      game->HitCell(pos);
    if (piece && piece->GetType() == "ruby") ruby = pos;
  }
  for (int i = 0; i < 100 && ruby.x >= 0 && !game->IsWon(); ++i) game->CountPieceForGoal(ruby);
}
// The board is up and its pieces at rest: a win can be made now.
bool BoardSettled(TPlatformImpl& impl) { return BoardAlone(impl) && SettledBoard() != nullptr; }
bool BoardWon(TPlatformImpl& impl) {
  const R3Game* game = SettledBoard();
  return BoardAlone(impl) && game != nullptr && game->IsWon();
}

// Clicks every object of the room still to find where it is drawn.
void ClickEveryObjectLeft(TPlatformImpl& impl) {
  VHOGGame* game = VHOGGame::Current();
  if (game == nullptr) return;
  for (const auto& object : game->GetRemaining()) {
    const TVec2 at = object->GetAbsPosition();
    PostClick(impl, static_cast<int>(at.x), static_cast<int>(at.y));
  }
}

// The room played to its end: FindAll notes the gold in the middle of the
// room as it is and finds every object left; WellDone holds once the room
// alone shows its "Well done!" gold over that.
struct RoomToItsEnd {
  int gold = -1;
  std::function<void(TPlatformImpl&)> FindAll() {
    return [this](TPlatformImpl& impl) {
      gold = WellDoneGold(impl);
      ClickEveryObjectLeft(impl);
    };
  }
  std::function<bool(TPlatformImpl&)> WellDone() const {
    return [this](TPlatformImpl& impl) {
      return RoomAlone(impl) && gold >= 0 && WellDoneGold(impl) > gold + 200;
    };
  }
};

// Runs a chunk of Lua in the game's main state, as its scripts do.
void RunInGame(const char* chunk) {
  lua_State* L = MainState();
  ASSERT_NE(L, nullptr);
  const int top = lua_gettop(L);
  EXPECT_EQ(luaL_loadbuffer(L, chunk, std::char_traits<char>::length(chunk), "=test") == 0 &&
                lua_pcall(L, 0, 0, 0) == 0,
            true)
      << lua_tostring(L, -1);
  lua_settop(L, top);
}

// Where things are: the title's buttons, the screens' ways back, the
// dialogs' answers.
constexpr int32_t kTitleX = 400;
constexpr int32_t kRoomButtonY = 235, kBoardButtonY = 295, kGardenButtonY = 355,
                  kOptionsButtonY = 415, kPlayersButtonY = 535;
std::function<void(TPlatformImpl&)> TitleButton(int32_t y) { return ClickAt(kTitleX, y); }
const auto kQuitDialogNo = ClickAt(470, 348);
const auto kBoardBack = ClickAt(110, 28);
const auto kRoomBack = ClickAt(105, 20);
const auto kGardenBack = ClickAt(110, 30);
const auto kOptionsBack = ClickAt(400, 500);
constexpr int32_t kFullScreenX = 400, kFullScreenY = 440;
const auto kPlayersBack = ClickAt(310, 440);

// What says a script failed, in the log.
void ExpectNoScriptError(const std::string& log) {
  for (const char* sign : {"stack trace", "Error in '", "attempt to ", "Runscript Error", ".lua:"})
    EXPECT_EQ(log.find(sign), std::string::npos) << sign << " in:\n" << log;
}

}  // namespace

// Each answer of the title's dialog (No; Yes is SplashAndQuestionTest's) and of
// the leave dialog over the board, the room and the garden (its Quit from
// the garden is the whole game's, from the board here: the same dialog and
// answer), the board left by its dialog, and a board opened with the
// title's button won while the dialog is open, as the room's "Well done!"
// is: each waits under the dialog for the answer. After each answer the
// game goes on through a key or a button that opens a screen; after the
// last one M, H and every title button open their screens.
TEST_F(SamplePlayTest, AfterEachDialogAnswerEveryWayStillOpens) {
  RoomToItsEnd room;
  const auto findAll = room.FindAll();
  const auto wellDone = room.WellDone();
  const std::vector<PlayStep> steps = {
      {TitleAlone, Press(0x1B)},
      {QuitDialogShown, kQuitDialogNo},  // the title's No
      {TitleAlone, Press('M', 'm')},
      {BoardAlone, Press(0x1B)},
      {BoardUnderDialog, kLeaveForTheTitle},  // the board's Back to the title
      {TitleAlone, TitleButton(kOptionsButtonY)},
      {OptionsShown, kOptionsBack},
      {TitleAlone, Press('H', 'h')},
      {RoomAlone, Press(0x1B)},
      {RoomUnderDialog, kLeaveForTheTitle},  // the room's Back to the title
      {TitleAlone, TitleButton(kGardenButtonY)},
      {GardenAlone, Press(0x1B)},
      {LeaveDialogShown, kLeaveStay},  // the garden's Stay
      {GardenAlone, Press('H', 'h')},  // the room over the garden
      {RoomAlone, Press(0x1B)},
      {RoomUnderDialog, Press(0x1B)},  // the room's Stay
      {RoomAlone, findAll},
      {wellDone, Press(0x1B)},                       // "Well done!", then Escape
      {HeldFor(RoomUnderDialog, 2500), kLeaveStay},  // the room waits for Stay
      {GardenAlone, Press(0x1B)},
      {LeaveDialogShown, kLeaveForTheTitle},  // the garden's Back to the title
      {TitleAlone, TitleButton(kBoardButtonY)},
      {BoardSettled, WinTheBoard},
      {BoardWon, Press(0x1B)},                        // "You won!", then Escape
      {HeldFor(BoardUnderDialog, 2000), kLeaveStay},  // the board waits for Stay
      // Every way from the title.
      {TitleAlone, Press('M', 'm')},
      {BoardAlone, kBoardBack},
      {TitleAlone, Press('H', 'h')},
      {RoomAlone, kRoomBack},
      {TitleAlone, TitleButton(kRoomButtonY)},
      {RoomAlone, kRoomBack},
      {TitleAlone, TitleButton(kOptionsButtonY)},
      {OptionsShown, kOptionsBack},
      {TitleAlone, TitleButton(kPlayersButtonY)},
      {NameBoxShown, kPlayersBack},
      {TitleAlone, TitleButton(kGardenButtonY)},
      {GardenAlone, kGardenBack},
      {TitleAlone, TitleButton(kBoardButtonY)},
      {BoardAlone, Press(0x1B)},
      {BoardUnderDialog, Press(0x0D)},  // the board's Quit
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "answers", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(
      printed,
      {"quit dialog: no", "match3 shown", "quit dialog: title", "back to the title",
       "match3 closed", "menu options", "options closed", "hog room shown", "quit dialog: title",
       "back to the title", "hog room closed: title", "title closed: play", "garden shown",
       "quit dialog: no", "hog room shown", "quit dialog: no", "hog room complete",
       "hog room well done", "quit dialog: no", "hog room closed: found", "quit dialog: title",
       "back to the title", "garden closed", "title shown", "menu opens scenes/match3.lua",
       "match3 shown", "match3 won", "quit dialog: no", "match3 closed",
       // every way from the title
       "match3 shown", "match3 closed", "hog room shown", "hog room closed: title",
       "hog room shown", "hog room closed: title", "menu options", "options closed", "menu players",
       "players closed", "title closed: play", "garden shown", "garden closed", "title shown",
       "menu opens scenes/match3.lua", "match3 shown", "quit dialog: yes"});
  EXPECT_EQ(CountOf(printed, "sample: hog found "), 5u) << printed;
  ExpectNoScriptError(Log());
}

// An answer whose action fails (here the way back to the title) still
// closes the dialog: the room found whole under it closes by itself
// afterwards, as it does after any answer, and the error is named once.
TEST_F(SamplePlayTest, AnAnswerWhoseActionFailsStillClosesTheDialog) {
  const auto findAll = ClickEveryObjectLeft;
  const auto breakTheWayBack = [](TPlatformImpl& impl) {
    RunInGame("sample.BackToTitle = function() error('no way back') end");
    PostKey(impl, 0x1B);
  };
  const std::vector<PlayStep> steps = {
      {TitleAlone, Press('H', 'h')},
      {RoomAlone, breakTheWayBack},
      {RoomUnderDialog, kLeaveForTheTitle},  // fails
      {RoomAlone, findAll},
      {TitleAlone, Press(0x1B)},  // the room closed by itself
      {QuitDialogShown, ClickAt(330, 348)},
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "failing-answer", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"hog room shown", "quit dialog: title", "hog room complete",
                               "hog room closed: found", "quit dialog: yes"});
  EXPECT_EQ(CountOf(Log(), "no way back"), 1u) << Log();
}

// Losing the focus pauses every screen, and the pause ends whichever way
// the player leaves it: "Resume", or Escape's question asked about the
// screen under the pause (the title's Yes/No on the title, "Back to the
// title" elsewhere), after which losing the focus pauses again. Under an
// open question losing the focus (and getting it back) leaves that question
// the one screen until it is answered; the pause screen comes then. A
// room that ends while the game is paused waits for "Resume"; a room left
// for the title from over the garden still reports closing, and opens again.
// The scene editor goes off when the question or the pause screen comes
// over it: neither is covered by its handles, and "Resume" takes its click.
// Ordinary play prints no timer lines.
namespace {

// The pause screen: the gold "Paused" over the panel in the middle.
bool PauseShown(TPlatformImpl& impl) {
  const auto gold = [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 235 && g > 195 && g < 240 && b > 95 && b < 160;
  };
  return CountPixels(impl, 300, 225, 500, 275, gold) > 150;
}

// The window loses the focus and gets it back, as when the player clicks
// another window and then this one again.
void LoseFocus(TPlatformImpl& impl) {
  for (const bool active : {false, true})
    for (const auto& message : host::window::ActivationMessages(impl.MainWindow(), active))
      impl.Windows().PostInput(message);
}

const auto kResume = ClickAt(400, 340);

}  // namespace

TEST_F(SamplePlayTest, LosingTheFocusPausesEveryScreenUntilThePlayerLeavesThePause) {
  // A question over the pause screen, which dims what is outside it.
  const auto pausedUnderQuestion = [](TPlatformImpl& impl) {
    return QuitDialogShown(impl) && !TitleMenuShown(impl);
  };
  const auto pausedUnderLeave = [](TPlatformImpl& impl) {
    return LeaveDialogShown(impl) && QuestionOver("pause");
  };
  const auto titleUnderQuestion = [](TPlatformImpl& impl) {
    return QuitDialogShown(impl) && TitleMenuShown(impl);
  };
  const auto gardenUnderLeave = [](TPlatformImpl& impl) {
    return LeaveDialogShown(impl) && QuestionOver("garden");
  };
  const auto f2 = [](TPlatformImpl& impl) { PostKey(impl, 0x71); };
  const auto editorShown = [](TPlatformImpl& impl) {
    return GardenShown(impl) && EditorHelpShown(impl);
  };
  const auto withoutEditor = [](std::function<bool(TPlatformImpl&)> what) {
    return [what](TPlatformImpl& impl) { return what(impl) && !EditorHelpShown(impl); };
  };
  RoomToItsEnd room;
  const auto findAll = room.FindAll();
  const auto wellDone = room.WellDone();
  const std::vector<PlayStep> steps = {
      // The title: Escape over its pause asks the title's question.
      {TitleAlone, LoseFocus},
      {PauseShown, Press(0x1B)},
      {pausedUnderQuestion, kQuitDialogNo},
      {PauseShown, kResume},
      {TitleAlone, Press(0x1B)},
      {QuitDialogShown, LoseFocus},  // under the title's question
      {HeldFor(titleUnderQuestion, 1500), kQuitDialogNo},
      {PauseShown, kResume},
      {TitleAlone, TitleButton(kGardenButtonY)},
      // The garden: left for the title from its pause.
      {GardenAlone, LoseFocus},
      {PauseShown, Press(0x1B)},
      {pausedUnderLeave, kLeaveForTheTitle},
      {TitleAlone, LoseFocus},  // pauses again
      {PauseShown, kResume},
      {TitleAlone, TitleButton(kGardenButtonY)},
      {GardenAlone, Press(0x1B)},
      {LeaveDialogShown, LoseFocus},  // under the garden's question
      {HeldFor(gardenUnderLeave, 1500), kLeaveStay},
      {PauseShown, kResume},
      // The editor goes off under the question and the pause screen.
      {GardenAlone, f2},
      {editorShown, Press(0x1B)},
      {withoutEditor(LeaveDialogShown), kLeaveStay},
      {withoutEditor(GardenAlone), f2},
      {editorShown, LoseFocus},
      {withoutEditor(PauseShown), kResume},
      // The room over the garden: Stay goes back to its pause.
      {GardenAlone, Press('H', 'h')},
      {RoomAlone, LoseFocus},
      {PauseShown, Press(0x1B)},
      {pausedUnderLeave, kLeaveStay},
      {PauseShown, kResume},
      {RoomAlone, Press(0x1B)},
      {RoomUnderDialog, LoseFocus},  // under the room's question
      {HeldFor(RoomUnderDialog, 1500), kLeaveForTheTitle},
      {PauseShown, kResume},  // over the title
      {TitleAlone, Press('H', 'h')},  // the room opens again
      {RoomAlone, findAll},
      {wellDone, LoseFocus},  // "Well done!", then the pause
      {HeldFor(PauseShown, 2500), kResume},  // the room waits for Resume
      // The board, left for the title from its pause.
      {TitleAlone, Press('M', 'm')},
      {BoardAlone, LoseFocus},
      {PauseShown, Press(0x1B)},
      {pausedUnderLeave, kLeaveForTheTitle},
      {TitleAlone, Press('M', 'm')},
      {BoardAlone, Press(0x1B)},
      {BoardUnderDialog, LoseFocus},  // under the board's question
      {HeldFor(BoardUnderDialog, 1500), kLeaveStay},
      {PauseShown, kResume},
      {BoardAlone, kBoardBack},
      {TitleAlone, Press(0x1B)},
      {QuitDialogShown, ClickAt(330, 348)},  // Yes
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "pause", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(
      printed,
      {"paused", "pause shown", "quit dialog: no", "resumed", "pause waits for the question",
       "quit dialog: no", "paused", "resumed", "garden shown", "paused", "quit dialog: title",
       "back to the title", "pause closed", "garden closed", "paused", "resumed", "garden shown",
       "pause waits for the question", "quit dialog: no", "paused", "resumed", "editor on",
       "editor off", "quit dialog: no", "editor on", "paused", "editor off", "resumed",
       "hog room shown", "paused", "quit dialog: no", "resumed", "pause waits for the question",
       "quit dialog: title", "hog room closed: title", "paused", "resumed", "hog room shown",
       "hog room complete", "paused", "resumed", "hog room closed: found", "match3 shown", "paused",
       "quit dialog: title", "match3 closed", "pause closed", "match3 shown",
       "pause waits for the question", "quit dialog: no", "paused", "resumed", "match3 closed",
       "quit dialog: yes"});
  // One pause for each loss of the focus, the ones under a question once it
  // is answered.
  EXPECT_EQ(CountOf(printed, "sample: paused\n"), 11u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: pause waits for the question\n"), 4u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: timer "), 0u) << printed;
  ExpectNoScriptError(Log());
}

// What a player meets at the edges of the screens, in one run of a fresh
// folder: typing stays out of the players panel's name box while the pause
// screen covers it, and goes there again after "Resume"; a name with a
// character the font cannot draw is refused whole and the box keeps what it
// shows, also when such a character comes to a full box; every player sees
// the run they play in counted, the first one of the folder and one made
// during the run alike; a drag on the board picks a piece and a click on a
// neighbour swaps them; a won board takes no R; Escape's question answered
// while the window is not active pauses the game then; the dialogs' panels
// hide what lies under them; and the lit garden's fireflies stay in sight
// around Escape's question as they do around the pause screen.
namespace {

// The window loses the focus, or gets it back, alone.
std::function<void(TPlatformImpl&)> Activate(bool active) {
  return [active](TPlatformImpl& impl) {
    for (const auto& message : host::window::ActivationMessages(impl.MainWindow(), active))
      impl.Windows().PostInput(message);
  };
}

// Types the text (UTF-8) as character messages.
void TypeText(TPlatformImpl& impl, const std::string& text) {
  for (const auto& message : host::window::CharacterMessages(impl.MainWindow(), text))
    impl.Windows().PostInput(message);
}

std::string NameBoxText() { return NodeText("players", "namebox"); }
// The players panel, read below the name box's text, which may fill it.
bool PlayersPanelShown(TPlatformImpl& impl) { return FramePixel(impl, 90, 282) == 0xFFFFFF; }

// How many colours a row of the frame shows between x0 and x1: one where an
// opaque panel of a vertical gradient lies over whatever is under it.
size_t RowColours(TPlatformImpl& impl, uint32_t y, uint32_t x0, uint32_t x1) {
  std::vector<uint32_t> seen;
  for (uint32_t x = x0; x < x1; ++x) {
    const uint32_t c = FramePixel(impl, x, y);
    if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
  }
  return seen.size();
}

// The firefly-coloured pixels (yellow-green lights, bright or dimmed; not
// the sky, the grass, the panels nor their gold) that the frame shows around
// the 360 x 220 panel in the middle (the pause screen's and Escape's
// question's): up to 74 pixels beside it and 9 above and below it, where
// the garden's fireflies fly and a larger panel would hide them.
int FireflyPixelsAroundThePanel(TPlatformImpl& impl) {
  const auto firefly = [](uint32_t r, uint32_t g, uint32_t b) {
    return g >= 40 && g + 8 >= b && r <= g + 12;
  };
  return CountPixels(impl, 146, 181, 654, 419, firefly) -
         CountPixels(impl, 218, 188, 582, 412, firefly);
}

// Follows `what` for `ms` of frames, keeping in `most` the most firefly
// pixels a frame showed around the panel; holds once the time is up.
std::function<bool(TPlatformImpl&)> FirefliesWatched(std::function<bool(TPlatformImpl&)> what,
                                                     uint32_t ms, int* most) {
  return [what = std::move(what), ms, most, since = uint32_t{0}](TPlatformImpl& impl) mutable {
    if (!what(impl)) {
      since = 0;
      return false;
    }
    *most = std::max(*most, FireflyPixelsAroundThePanel(impl));
    if (since == 0) since = impl.GetTime();
    return impl.GetTime() >= since + ms;
  };
}

// Two characters the sample's font has no letters for.
constexpr const char* kUndrawable = "\xE6\xBC\xA2\xE5\xAD\x97";
// A name it draws whole.
constexpr const char* kZoe = "Zo\xC3\xA9";

// Two neighbouring pieces of the settled board whose swap makes a run.
std::pair<R3PiecePtr, R3PiecePtr> SwapThatMakesARun() {
  R3Game* game = SettledBoard();
  if (game == nullptr) return {};
  const R3Board& board = *game->GetBoard();
  for (const auto& [pos, piece] : game->Pieces()) {
    if (!piece || board.IsLocked(pos)) continue;
    for (const R3GridPos next : {R3GridPos{pos.x + 1, pos.y}, R3GridPos{pos.x, pos.y + 1}}) {
      const R3PiecePtr other = game->GetPieceAtPos(next);
      R3RunVector runs;
      if (other && !board.IsLocked(next) && game->SwapMakesMatch(piece, other, runs)) return {piece, other};
    }
  }
  return {};
}

// Where a piece is drawn.
TVec2 PieceAt(const R3PiecePtr& piece) {
  return std::dynamic_pointer_cast<R3Piece>(piece)->GetAbsPosition();
}

// Posts a press of the left button at one point and its release at another.
void PostDrag(TPlatformImpl& impl, TVec2 from, TVec2 to) {
  const auto at = [](TVec2 p) { return PackPoint(static_cast<int>(p.x), static_cast<int>(p.y)); };
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 0, at(from)});
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kLeftButtonDown, 1, at(from)});
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 1, at(to)});
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kLeftButtonUp, 0, at(to)});
}

}  // namespace

TEST_F(SamplePlayTest, TheEdgesOfTheScreensHoldAsThePlayerMeetsThem) {
  std::string runsAtStart, boxUnderPause, boxAfterResume, boxAfterRefusal, madeName, fullBox,
      fullBoxAfter, runsOfTheNewPlayer;
  size_t quitPanelRowColours = 0, leavePanelRowColours = 0;
  int firefliesUnderPause = 0, firefliesUnderQuestion = 0;
  std::pair<R3PiecePtr, R3PiecePtr> pair;
  R3GridPos firstAt{-1, -1};
  bool dragOnlyPicked = false, clickSwapped = false;
  const auto typeKeys = [](std::string keys) {
    return [keys](TPlatformImpl& impl) {
      for (const char c : keys) PostKey(impl, static_cast<std::uintptr_t>(std::toupper(c)), c);
    };
  };
  const auto boxSays = [](std::string text) {
    return [text](TPlatformImpl& impl) { return NameBoxShown(impl) && NameBoxText() == text; };
  };
  const auto titleUnderQuestion = [](TPlatformImpl& impl) {
    return QuitDialogShown(impl) && TitleMenuShown(impl);
  };
  const auto pausedUnderLeave = [](TPlatformImpl& impl) {
    return LeaveDialogShown(impl) && QuestionOver("pause");
  };
  const auto lanternLit = [](TPlatformImpl& impl) {
    return GardenAlone(impl) && NodeText("garden", "caption") == "Click the lantern to put it out";
  };
  // (The garden's own gold star shows where PauseShown looks for "Paused".)
  const auto pauseOverGarden = [](TPlatformImpl& impl) {
    return PauseShown(impl) && !BackButtonShown(impl);
  };
  const auto warned = [](TPlatformImpl& impl) {
    return NameBoxShown(impl) && NodeText("players", "namewarning") == "The game cannot show that name.";
  };
  // The title's run count once its label follows the player's value.
  const auto runsShown = [](TPlatformImpl& impl) {
    return TitleAlone(impl) && NodeText("title", "runs") == AskTheGame("return value.GetInt('demo.runs')");
  };
  const std::vector<PlayStep> steps = {
      {runsShown,
       [&](TPlatformImpl& impl) {
         runsAtStart = NodeText("title", "runs");
         TitleButton(kPlayersButtonY)(impl);
       }},
      {NameBoxShown, typeKeys("Bob")},
      // The focus goes and comes back: the pause screen stays until Resume,
      // and what is typed meanwhile reaches no box.
      {boxSays("Bob"), LoseFocus},
      {PauseShown,
       [&](TPlatformImpl& impl) {
         typeKeys("Pau")(impl);
         PostKey(impl, 0x08);
       }},
      {PauseShown,
       [&](TPlatformImpl& impl) {
         boxUnderPause = NameBoxText();
         kResume(impl);
       }},
      {[](TPlatformImpl& impl) { return NameBoxShown(impl) && !PauseShown(impl); }, typeKeys("s")},
      {NameBoxShown,
       [&](TPlatformImpl& impl) {
         boxAfterResume = NameBoxText();
         for (int i = 0; i < 6; ++i) PostKey(impl, 0x08);
         TypeText(impl, kUndrawable);
         PostKey(impl, 0x0D);
       }},
      {warned,
       [&](TPlatformImpl& impl) {
         boxAfterRefusal = NameBoxText();
         TypeText(impl, kZoe);
         PostKey(impl, 0x0D);
       }},
      {[](TPlatformImpl& impl) {
         return NameBoxShown(impl) && NodeText("players", "currentname") != "player";
       },
       [&](TPlatformImpl& impl) {
         madeName = AskTheGame("return state.GetCurrentUserName()");
         for (int i = 0; i < 6; ++i) PostKey(impl, 0x08);
         typeKeys(std::string(16, 'W'))(impl);
       }},
      {PlayersPanelShown,
       [&](TPlatformImpl& impl) {
         fullBox = NameBoxText();
         TypeText(impl, "\xF0\x9F\x98\x80");  // an emoji
       }},
      {PlayersPanelShown,
       [&](TPlatformImpl& impl) {
         fullBoxAfter = NameBoxText();
         kPlayersBack(impl);
       }},
      // The title counts the run for the player made during it.
      {runsShown,
       [&](TPlatformImpl& impl) {
         runsOfTheNewPlayer = NodeText("title", "runs");
         Press('M', 'm')(impl);
       }},
      // A drag from a piece to a neighbour only picks the first; a click
      // on the neighbour then swaps them.
      {[](TPlatformImpl& impl) { return BoardAlone(impl) && SwapThatMakesARun().first; },
       [&](TPlatformImpl& impl) {
         pair = SwapThatMakesARun();
         firstAt = pair.first->GetGridPos();
         PostDrag(impl, PieceAt(pair.first), PieceAt(pair.second));
       }},
      {BoardSettled,
       [&](TPlatformImpl& impl) {
         const R3GridPos at = pair.first->GetGridPos();
         dragOnlyPicked = SettledBoard()->GetSelected() == pair.first && at.x == firstAt.x && at.y == firstAt.y;
         const TVec2 to = PieceAt(pair.second);
         PostClick(impl, static_cast<int32_t>(to.x), static_cast<int32_t>(to.y));
       }},
      {BoardSettled,
       [&](TPlatformImpl& impl) {
         const R3GridPos at = pair.first->GetGridPos();
         clickSwapped = at.x != firstAt.x || at.y != firstAt.y;
         WinTheBoard(impl);
       }},
      {BoardWon, Press('R', 'r')},  // "You won!" stays
      // The pointer goes to a corner first: the board's last click may have
      // left it where the question's panel is read below.
      {TitleAlone,
       [](TPlatformImpl& impl) {
         impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 0, PackPoint(790, 590)});
         Press(0x1B)(impl);
       }},
      // Answered while the window is not active: the pause comes then.
      {QuitDialogShown, Activate(false)},
      {HeldFor(titleUnderQuestion, 1000),
       [&](TPlatformImpl& impl) {
         quitPanelRowColours = RowColours(impl, 305, 232, 568);
         kQuitDialogNo(impl);
       }},
      {PauseShown,
       [](TPlatformImpl& impl) {
         Activate(true)(impl);
         kResume(impl);
       }},
      {TitleAlone, TitleButton(kGardenButtonY)},
      // The lantern lit (its sparks gone after a second): the fireflies
      // stay in sight around the pause screen's panel, and around the
      // question's.
      {GardenAlone, ClickAt(250, 400)},
      {HeldFor(lanternLit, 1000), LoseFocus},
      {FirefliesWatched(pauseOverGarden, 1000, &firefliesUnderPause), Press(0x1B)},
      {pausedUnderLeave,
       [&](TPlatformImpl& impl) {
         leavePanelRowColours = RowColours(impl, 321, 232, 568);
         kLeaveStay(impl);
       }},
      {PauseShown, kResume},
      {GardenAlone, Press(0x1B)},
      {FirefliesWatched(LeaveDialogShown, 1000, &firefliesUnderQuestion), kLeaveQuit},
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "edges", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  // The name box under the pause screen.
  EXPECT_EQ(boxUnderPause, "Bob");
  EXPECT_EQ(boxAfterResume, "Bobs");
  // A name the font cannot show whole.
  EXPECT_EQ(boxAfterRefusal, "");
  EXPECT_EQ(madeName, kZoe);
  EXPECT_EQ(CountOf(printed, std::string("sample: player ") + kZoe + "\n"), 1u) << printed;
  EXPECT_GE(fullBox.size(), 8u) << fullBox;
  EXPECT_EQ(fullBoxAfter, fullBox);
  // One rule for the run count.
  EXPECT_EQ(runsAtStart, "1");
  EXPECT_EQ(runsOfTheNewPlayer, "1");
  // A drag picks, a click swaps.
  EXPECT_TRUE(dragOnlyPicked);
  EXPECT_TRUE(clickSwapped);
  // A won board takes no R: no deal after the win.
  ExpectNotesInOrder(printed, {"match3 shown", "match3 won", "match3 closed", "quit dialog: no", "paused",
                               "resumed", "garden shown", "paused", "quit dialog: no", "resumed",
                               "quit dialog: yes"});
  const size_t won = printed.find("sample: match3 won");
  EXPECT_EQ(printed.find("sample: match3 rubies", won), std::string::npos) << printed;
  // The panels hide what is under them.
  EXPECT_EQ(quitPanelRowColours, 1u);
  EXPECT_EQ(leavePanelRowColours, 1u);
  // The garden's fireflies are seen around Escape's question as around the
  // pause screen's panel (a frame of the lit garden with its fireflies
  // shows about a thousand such pixels there, a panel that hides them a few
  // dozen).
  EXPECT_GT(firefliesUnderPause, 300);
  EXPECT_GT(firefliesUnderQuestion, 300);
  ExpectNoScriptError(Log());
}

// A player holds the mouse button on a title button while a layer opens over
// it (Escape's question, H for the room, the focus lost so the pause
// opens): the held button is let go without a place to be released at,
// the layer works as ever, and the title's buttons look as they did once
// the title is back. Buttons that opened a screen (Options, then the
// players panel) look as they did before they were pressed once the screen
// closes, with the pointer away from them.
namespace {

constexpr int32_t kQuitButtonY = 475;

// Holds the left button down on the title's Quit button.
void HoldOnQuit(TPlatformImpl& impl) {
  const auto at = PackPoint(kTitleX, kQuitButtonY);
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 0, at});
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kLeftButtonDown, 1, at});
}

// Lets the held button go where it was held, then does `then`.
std::function<void(TPlatformImpl&)> ReleaseThen(std::function<void(TPlatformImpl&)> then) {
  return [then = std::move(then)](TPlatformImpl& impl) {
    const auto at = PackPoint(kTitleX, kQuitButtonY);
    impl.Windows().PostInput({impl.MainWindow(), MessageId::kLeftButtonUp, 0, at});
    then(impl);
  };
}

// The title's buttons as drawn (Options to Players), to compare the title
// before and after.
struct TitleButtons {
  uint64_t before = 0;
  std::function<void(TPlatformImpl&)> Keep(std::function<void(TPlatformImpl&)> then) {
    return [this, then = std::move(then)](TPlatformImpl& impl) {
      before = Digest(impl);
      then(impl);
    };
  }
  std::function<bool(TPlatformImpl&)> AsBefore() const {
    return [this](TPlatformImpl& impl) { return TitleAlone(impl) && Digest(impl) == before; };
  }
  static uint64_t Digest(TPlatformImpl& impl) { return RegionDigest(impl, 250, 392, 550, 558); }
};

// The pointer rests away from every title button (between Quit and Players).
void PointerAway(TPlatformImpl& impl) {
  impl.Windows().PostInput({impl.MainWindow(), MessageId::kMouseMove, 0, PackPoint(kTitleX, 505)});
}

}  // namespace

TEST_F(SamplePlayTest, AButtonHeldAsALayerOpensOverItIsLetGoAndButtonsLookAsBefore) {
  TitleButtons title;
  const std::vector<PlayStep> steps = {
      {TitleAlone, PointerAway},
      {TitleAlone, title.Keep(HoldOnQuit)},
      {TitleMenuShown, Press(0x1B)},  // the title's question opens over the held button
      {QuitDialogShown, ReleaseThen(kQuitDialogNo)},
      {TitleAlone, HoldOnQuit},
      {TitleMenuShown, Press('H', 'h')},  // the room opens over it
      {RoomAlone, ReleaseThen(Press(0x1B))},
      {RoomUnderDialog, kLeaveForTheTitle},
      {TitleAlone, HoldOnQuit},
      {TitleMenuShown, LoseFocus},  // the pause opens over it
      {PauseShown, ReleaseThen(kResume)},
      {TitleAlone, PointerAway},
      {title.AsBefore(), TitleButton(kOptionsButtonY)},
      {OptionsShown, kOptionsBack},
      {TitleAlone, PointerAway},
      {title.AsBefore(), TitleButton(kPlayersButtonY)},
      {NameBoxShown, kPlayersBack},
      {TitleAlone, PointerAway},
      {title.AsBefore(), Press(0x1B)},
      {QuitDialogShown, ClickAt(330, 348)},  // Yes
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "held", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"quit dialog: no", "hog room shown", "quit dialog: title", "paused",
                               "resumed", "menu options", "options closed", "menu players",
                               "players closed", "quit dialog: yes"});
  EXPECT_EQ(CountOf(printed, "sample: menu quit"), 0u) << printed;
  ExpectNoScriptError(Log());
}

// A game key pressed in the very instant of the pause screen's Resume click
// reaches the screen under the pause: H over the title opens the room, M
// the board, and the keys that follow work there as ever.
TEST_F(SamplePlayTest, AKeyPressedWithTheResumeClickReachesTheScreenUnderThePause) {
  const auto resumeWith = [](std::uintptr_t key, char typed) {
    return [key, typed](TPlatformImpl& impl) {
      kResume(impl);
      PostKey(impl, key, typed);
    };
  };
  const std::vector<PlayStep> steps = {
      {TitleAlone, LoseFocus},
      {PauseShown, resumeWith('H', 'h')},
      {RoomAlone, Press(0x1B)},
      {RoomUnderDialog, kLeaveForTheTitle},
      {TitleAlone, LoseFocus},
      {PauseShown, resumeWith('M', 'm')},
      {BoardAlone, kBoardBack},
      {TitleAlone, Press(0x1B)},
      {QuitDialogShown, ClickAt(330, 348)},  // Yes
  };
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "resume-key", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"paused", "key 72", "resumed", "hog room shown", "quit dialog: title",
                               "hog room closed: title", "paused", "key 77", "resumed", "match3 shown",
                               "match3 closed", "quit dialog: yes"});
  ExpectNoScriptError(Log());
}

// One gesture changes one screen. A title button clicked and H or M pressed
// in the same instant, the click first or the key: the screen of the one
// whose command runs first opens and the other does nothing (a screen's
// commands and keys act only while it is on top), and the way it did not
// take stays free (H in the garden, the room's and the board's ways from the
// title). A key pressed a moment after a click's screen came was pressed on
// the screen before, and does nothing, except a key pressed with the pause's
// Resume, which is the screen's under the pause. A double click (its second
// press 100 ms after the first, as a player's comes) whose first click
// changed the screen leaves its second press unanswered: No on the title's
// question leaves the title (its Garden button lies under No), so do Resume
// over the title and "Back to the title" in the room (no miss), and the
// title's room button (the room opens once, and counts no miss). Clicks
// 350 ms apart each act: No, then Garden where No was; Resume, then Garden.
// The options' "Full screen", whose switch of the display changes the
// screen under the pointer, double-clicked switches the display once.
namespace {

// The sample's screens that are open (in a fixed order, not the stack's),
// then "top" and the layer on top: "title hog_room top hog_room".
std::string OpenScreens() {
  return AskTheGame(
      "local s = '' for _, n in ipairs({'title', 'garden', 'hog_room', 'match3', 'options', "
      "'players', 'question', 'pause'}) do if scene.FindModalByName(n) then s = s .. n .. ' ' end "
      "end return s .. 'top ' .. sample.TopLayer()");
}
std::function<bool(TPlatformImpl&)> Showing(std::function<bool(TPlatformImpl&)> frame,
                                            std::string screens) {
  return [frame = std::move(frame), screens](TPlatformImpl& impl) {
    return frame(impl) && OpenScreens() == screens;
  };
}
std::function<bool(TPlatformImpl&)> OpenNow(std::string screens) {
  return [screens](TPlatformImpl&) { return OpenScreens() == screens; };
}
// The room is on top, and the sample's watch of the screens has not yet
// seen it come.
bool RoomNotYetSeenBySample(TPlatformImpl&) {
  return AskTheGame("return tostring(sample.TopLayer() == 'hog_room' and "
                    "scene.GetTopModal() ~= sample.seenTop)") == "true";
}

// The pause screen is on top, and the sample's watch of the screens has
// not yet seen it come.
bool PauseNotYetSeenBySample(TPlatformImpl&) {
  return AskTheGame("return tostring(sample.TopLayer() == 'pause' and "
                    "scene.GetTopModal() ~= sample.seenTop)") == "true";
}

// The display has switched, and the sample's watch has not yet seen it.
bool DisplaySwitchNotYetSeenBySample(TPlatformImpl&) {
  return AskTheGame("return tostring(state.IsFullScreen() ~= sample.seenFullScreen)") == "true";
}

// A click and a key press in the same instant: the click first, or the key.
std::function<void(TPlatformImpl&)> ClickThenKey(int32_t x, int32_t y, std::uintptr_t key,
                                                 char typed) {
  return [=](TPlatformImpl& impl) {
    PostClick(impl, x, y);
    PostKey(impl, key, typed);
  };
}
std::function<void(TPlatformImpl&)> KeyThenClick(std::uintptr_t key, char typed, int32_t x,
                                                 int32_t y) {
  return [=](TPlatformImpl& impl) {
    PostKey(impl, key, typed);
    PostClick(impl, x, y);
  };
}
// Steps that act once their screen has held for 100 ms of frames (which
// the checks of these steps need), not 300.
void Quickly(std::vector<PlayStep>& steps) {
  for (PlayStep& step : steps) step.settle = std::min<uint32_t>(step.settle, 100);
}

// Clicks at one place as a player makes them, once `ready` holds: a click,
// and each further click `gapMs` after the one before it (on the first frame
// from then on, however long the frames take). Two: a double click; three:
// a triple click.
std::vector<PlayStep> Clicks(std::function<bool(TPlatformImpl&)> ready, int32_t x, int32_t y,
                             uint32_t gapMs, int count) {
  const auto lastAt = std::make_shared<uint32_t>(0);
  const auto click = [=](TPlatformImpl& impl) {
    *lastAt = impl.GetTime();
    PostClick(impl, x, y);
  };
  std::vector<PlayStep> steps{{std::move(ready), click}};
  for (int i = 1; i < count; ++i)
    steps.push_back(
        {[=](TPlatformImpl& impl) { return impl.GetTime() >= *lastAt + gapMs; }, click, 20000, 0});
  return steps;
}
std::vector<PlayStep> DoubleClick(std::function<bool(TPlatformImpl&)> ready, int32_t x, int32_t y,
                                  uint32_t gapMs) {
  return Clicks(std::move(ready), x, y, gapMs, 2);
}

}  // namespace

TEST_F(SamplePlayTest, OneGestureChangesOneScreen) {
  const std::string titleOnly = "title top title";
  const std::string roomOverTitle = "title hog_room top hog_room";
  const auto titleHeld = HeldFor(Showing(TitleAlone, titleOnly), 600);
  std::vector<PlayStep> steps;
  const auto add = [&steps](std::vector<PlayStep> more) {
    steps.insert(steps.end(), more.begin(), more.end());
  };
  // No double-clicked: the title stays; triple-clicked too.
  add({{TitleAlone, Press(0x1B)}});
  add(DoubleClick(QuitDialogShown, 470, 348, 100));
  add({{titleHeld, Press(0x1B)}});
  add(Clicks(QuitDialogShown, 470, 348, 100, 3));
  // Resume double-clicked over the title.
  add({{titleHeld, LoseFocus}});
  add(DoubleClick(PauseShown, 400, 340, 100));
  // "Back to the title" double-clicked in the room: back once, no miss.
  add({{titleHeld, Press('H', 'h')}});
  add(DoubleClick(RoomAlone, 105, 20, 100));
  // The title's room button double-clicked: the room once, no miss in it;
  // triple-clicked too.
  add(DoubleClick(titleHeld, kTitleX, kRoomButtonY, 100));
  add({{Showing(RoomAlone, roomOverTitle), kRoomBack}});
  add(Clicks(titleHeld, kTitleX, kRoomButtonY, 100, 3));
  add({{Showing(RoomAlone, roomOverTitle), kRoomBack}});
  // The same on a machine slow to make the room: the game gets the second
  // press only once the room came, 400 ms after the first by its clock, in
  // the frame that shows the room first. The room once, no miss.
  add({{titleHeld, TitleButton(kRoomButtonY)},
       {RoomNotYetSeenBySample,
        [this](TPlatformImpl& impl) {
          *mFrameClock += 400;
          PostClick(impl, kTitleX, kRoomButtonY);
        },
        20000, 0},
       {Showing(RoomAlone, roomOverTitle), kRoomBack}});
  // A screen the game opened by itself (the pause, as the window lost the
  // focus) takes a press in the instant it came, where a press before it
  // that ran no command was (the title's empty space between the board's
  // and the garden's buttons, under Resume): resumed.
  constexpr int32_t kUnderResumeY = 325;
  add({{titleHeld, ClickAt(kTitleX, kUnderResumeY)},
       {HeldFor(Showing(TitleAlone, titleOnly), 100), LoseFocus},
       {PauseNotYetSeenBySample,
        [this](TPlatformImpl& impl) {
          *mFrameClock += 400;
          PostClick(impl, kTitleX, kUnderResumeY);
        },
        20000, 0}});
  // The same within a double click's time: the pause came a moment after
  // that press, and the press on Resume at its place resumes.
  const auto pressedAt = std::make_shared<uint32_t>(0);
  add({{titleHeld,
        [pressedAt](TPlatformImpl& impl) {
          *pressedAt = impl.GetTime();
          PostClick(impl, kTitleX, kUnderResumeY);
        }},
       {[](TPlatformImpl&) { return true; }, LoseFocus, 20000, 0},
       {[pressedAt](TPlatformImpl& impl) {
          return PauseShown(impl) && impl.GetTime() < *pressedAt + 250;
        },
        ClickAt(kTitleX, kUnderResumeY), 20000, 0}});
  // A press where a click opened a screen a while before (the title's
  // Garden, where Resume lies), in the instant the game paused by itself
  // over that screen: resumed.
  constexpr int32_t kGardenUnderResumeY = 350;
  add({{titleHeld, ClickAt(kTitleX, kGardenUnderResumeY)},
       {Showing(GardenAlone, "garden top garden"), LoseFocus},
       {PauseNotYetSeenBySample,
        [this](TPlatformImpl& impl) {
          *mFrameClock += 400;
          PostClick(impl, kTitleX, kGardenUnderResumeY);
        },
        20000, 0},
       {Showing(GardenAlone, "garden top garden"), kGardenBack}});
  add({
      // No, then Garden where No was once the title has been back 350 ms:
      // the garden.
      {titleHeld, Press(0x1B)},
      {QuitDialogShown, kQuitDialogNo},
      {HeldFor(OpenNow(titleOnly), 350), kQuitDialogNo, 20000, 0},
      {Showing(GardenAlone, "garden top garden"), kGardenBack},
      // Resume, then Garden where Resume was once the title has been back
      // 350 ms: the garden.
      {titleHeld, LoseFocus},
      {PauseShown, kResume},
      {HeldFor(OpenNow(titleOnly), 350), kResume, 20000, 0},
      {Showing(GardenAlone, "garden top garden"), kGardenBack},
      // Garden, then H: the garden alone; H opens the room there.
      {TitleAlone, ClickThenKey(kTitleX, kGardenButtonY, 'H', 'h')},
      {Showing(GardenAlone, "garden top garden"), Press('H', 'h')},
      {RoomAlone, kRoomBack},
      // Garden, then H with the garden's opening between them (it came a
      // moment before the key): the garden alone, and a moment later H
      // opens the room there.
      {TitleAlone, TitleButton(kGardenButtonY)},
      {OpenNow("garden top garden"), Press('H', 'h'), 20000, 0},
      {Showing(GardenAlone, "garden top garden"), Press('H', 'h')},
      {RoomAlone, kRoomBack},
      // Resume, then H with the pause's going between them: H is the
      // title's, under the pause, and opens the room.
      {HeldFor(Showing(TitleAlone, titleOnly), 600), LoseFocus},
      {PauseShown, kResume},
      {OpenNow(titleOnly), Press('H', 'h'), 20000, 0},
      {Showing(RoomAlone, roomOverTitle), kRoomBack},
      // H, then Garden: the room over the title alone.
      {TitleAlone, KeyThenClick('H', 'h', kTitleX, kGardenButtonY)},
      {Showing(RoomAlone, roomOverTitle), kRoomBack},
      // H, then Players: the room alone, whose Escape asks the room's question.
      {TitleAlone, KeyThenClick('H', 'h', kTitleX, kPlayersButtonY)},
      {Showing(RoomAlone, roomOverTitle), Press(0x1B)},
      {RoomUnderDialog, kLeaveStay},
      {RoomAlone, kRoomBack},
      // Players, then H: the players panel alone.
      {TitleAlone, ClickThenKey(kTitleX, kPlayersButtonY, 'H', 'h')},
      {Showing(NameBoxShown, "title players top players"), kPlayersBack},
      // The room's button, then M: the room alone; M opens the board later.
      {TitleAlone, ClickThenKey(kTitleX, kRoomButtonY, 'M', 'm')},
      {Showing(RoomAlone, roomOverTitle), kRoomBack},
      {TitleAlone, Press('M', 'm')},
      {BoardAlone, kBoardBack},
      // M, then the room's button: the board alone; H opens the room later.
      {TitleAlone, KeyThenClick('M', 'm', kTitleX, kRoomButtonY)},
      {Showing(BoardAlone, "title match3 top match3"), kBoardBack},
      {TitleAlone, Press('H', 'h')},
      {RoomAlone, kRoomBack},
      // Options, then M: the options alone.
      {TitleAlone, ClickThenKey(kTitleX, kOptionsButtonY, 'M', 'm')},
  });
  // The options' Full screen switches the display and leaves the options on
  // top, the pointer on the button: double-clicked, it switches once; so it
  // does when the game got both presses in one frame, and when it got the
  // second only as the switch ended, late by its clock. A click 350 ms after
  // the last switches again.
  const auto optionsHeld = HeldFor(Showing(OptionsShown, "title options top options"), 350);
  add(DoubleClick(optionsHeld, kFullScreenX, kFullScreenY, 100));
  add({{optionsHeld,
        [](TPlatformImpl& impl) {
          PostClick(impl, kFullScreenX, kFullScreenY);
          PostClick(impl, kFullScreenX, kFullScreenY);
        }},
       {optionsHeld, ClickAt(kFullScreenX, kFullScreenY)},
       {DisplaySwitchNotYetSeenBySample,
        [this](TPlatformImpl& impl) {
          *mFrameClock += 400;
          PostClick(impl, kFullScreenX, kFullScreenY);
        },
        20000, 0},
       {optionsHeld, ClickAt(kFullScreenX, kFullScreenY)}});
  // Triple-clicked, and three presses in one frame: once each.
  add(Clicks(optionsHeld, kFullScreenX, kFullScreenY, 100, 3));
  add({{optionsHeld,
        [](TPlatformImpl& impl) {
          for (int i = 0; i < 3; ++i) PostClick(impl, kFullScreenX, kFullScreenY);
        }},
       {optionsHeld, kOptionsBack},
       {TitleAlone, Press(0x1B)},
       {QuitDialogShown, ClickAt(330, 348)}});  // Yes
  Quickly(steps);
  size_t reached = 0;
  mFrameClockMs = 16;
  const std::string printed = PlaySteps(steps, "one-gesture", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"quit dialog: no",
                               "quit dialog: no",
                               "paused",
                               "resumed",
                               "hog room shown",
                               "back to the title",
                               "hog room closed: title",
                               "hog room shown",
                               "back to the title",
                               "hog room closed: title",
                               "hog room shown",
                               "back to the title",
                               "hog room closed: title",
                               "hog room shown",
                               "back to the title",
                               "hog room closed: title",
                               "paused",
                               "resumed",
                               "paused",
                               "resumed",
                               "title closed: play",
                               "garden shown",
                               "paused",
                               "resumed",
                               "back to the title",
                               "garden closed",
                               "title shown",
                               "quit dialog: no",
                               "title closed: play",
                               "garden shown",
                               "back to the title",
                               "garden closed",
                               "title shown",
                               "paused",
                               "resumed",
                               "title closed: play",
                               "garden shown",
                               "back to the title",
                               "garden closed",
                               "title shown",
                               "title closed: play",
                               "garden shown",
                               "hog room shown",
                               "hog room closed: title",
                               "garden closed",
                               "title shown",
                               "title closed: play",
                               "garden shown",
                               "hog room shown",
                               "hog room closed: title",
                               "garden closed",
                               "title shown",
                               "paused",
                               "resumed",
                               "hog room shown",
                               "hog room closed: title",
                               "hog room shown",
                               "hog room closed: title",
                               "hog room shown",
                               "quit dialog: no",
                               "hog room closed: title",
                               "menu players",
                               "players closed",
                               "hog room shown",
                               "hog room closed: title",
                               "match3 shown",
                               "match3 closed",
                               "match3 shown",
                               "match3 closed",
                               "hog room shown",
                               "hog room closed: title",
                               "menu options",
                               "full screen on",
                               "full screen off",
                               "full screen on",
                               "full screen off",
                               "full screen on",
                               "full screen off",
                               "options closed",
                               "quit dialog: yes"});
  EXPECT_EQ(CountOf(printed, "sample: title closed: play\n"), 5u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: menu players\n"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: menu options\n"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: hog room shown"), 11u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: hog room closed: title\n"), 11u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: back to the title\n"), 16u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: match3 shown\n"), 2u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: quit dialog: no\n"), 4u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: hog miss"), 0u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: full screen on\n"), 3u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: full screen off\n"), 3u) << printed;
  ExpectNoScriptError(Log());
}

// A key held down opens or closes a screen once, on its press, not on the
// desktop's repeats: Escape held over the title and over the room opens
// the question and leaves it open, F2 held starts the editor and leaves it
// on, H held opens the room once, D held in the garden switches the paths
// once; a letter held in the players' name box types as often as it
// repeats. The garden's paths belong to the garden: the room over it hides
// them, the pause screen and Escape's question dim them as they dim the
// garden, and they come back with it. A key let go while Alt is held (its
// key up never reaches the game) is pressed again at once: Alt's press
// ended its repeats, so that press acts. Alt+M held past its first repeat,
// which comes later than the repeats after it, mutes once, and Alt+M
// again a moment later unmutes.
namespace {

// The steps of a key held down: its press, then `repeats` of the
// desktop's repeats 40 ms apart (a key down again with its "was down" bit,
// each with the character it types when `typed` is not 0), then its
// release. `ready` holds before the press. With `tapped` (Shift 0x10, Ctrl
// 0x11 or Alt 0x12), that key is tapped halfway through the repeats, and
// the held key goes on repeating through the tap, as X repeats it (under
// Alt its repeats are system keys, Alt's own press one too).
std::vector<PlayStep> HeldKey(std::function<bool(TPlatformImpl&)> ready, std::uintptr_t code,
                              int repeats, char typed = 0, std::uintptr_t tapped = 0) {
  const auto post = [](TPlatformImpl& impl, MessageId id, std::uintptr_t key, bool repeat,
                       bool alt) {
    host::window::KeyParam bits;
    bits.previousDown = repeat ? 1 : 0;
    bits.altDown = alt ? 1 : 0;
    impl.Windows().PostInput({impl.MainWindow(), id, key, bits.Pack()});
  };
  const auto down = [code, typed, post](bool repeat, bool alt) {
    return [code, typed, repeat, alt, post](TPlatformImpl& impl) {
      post(impl, alt ? MessageId::kSysKeyDown : MessageId::kKeyDown, code, repeat, alt);
      if (typed != 0 && !alt)
        for (const auto& message :
             host::window::CharacterMessages(impl.MainWindow(), std::string(1, typed)))
          impl.Windows().PostInput(message);
    };
  };
  const auto later = [] { return HeldFor([](TPlatformImpl&) { return true; }, 40); };
  const bool alt = tapped == 0x12;
  std::vector<PlayStep> steps{{std::move(ready), down(false, false)}};
  for (int i = 0; i < repeats; ++i) {
    if (tapped != 0 && i == repeats / 2) {
      steps.push_back({later(),
                       [tapped, alt, post](TPlatformImpl& impl) {
                         post(impl, alt ? MessageId::kSysKeyDown : MessageId::kKeyDown, tapped,
                              false, alt);
                       },
                       20000, 0});
      steps.push_back({later(), down(true, alt), 20000, 0});
      steps.push_back({later(),
                       [tapped, post](TPlatformImpl& impl) {
                         post(impl, MessageId::kKeyUp, tapped, true, false);
                       },
                       20000, 0});
    }
    steps.push_back({later(), down(true, false), 20000, 0});
  }
  steps.push_back({later(),
                   [code](TPlatformImpl& impl) {
                     impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyUp, code, 0});
                   },
                   20000, 0});
  return steps;
}

// Alt+M held as X repeats it, once `ready` holds: Alt's press, M's press,
// M's first repeat 660 ms after it (the server's default delay), more
// repeats 40 ms apart (system keys all, under Alt). With `altFirst`, Alt is
// let go before M, and M repeats on without Alt until it is let go too;
// otherwise M is let go under Alt (a key up the game does not see), then
// Alt.
std::vector<PlayStep> AltMHeld(std::function<bool(TPlatformImpl&)> ready, bool altFirst) {
  const auto post = [](MessageId id, std::uintptr_t key, bool repeat, bool alt) {
    return [=](TPlatformImpl& impl) {
      host::window::KeyParam bits;
      bits.previousDown = repeat ? 1 : 0;
      bits.altDown = alt ? 1 : 0;
      impl.Windows().PostInput({impl.MainWindow(), id, key, bits.Pack()});
    };
  };
  const auto after = [](uint32_t ms) { return HeldFor([](TPlatformImpl&) { return true; }, ms); };
  const auto repeatM = post(MessageId::kSysKeyDown, 'M', true, true);
  std::vector<PlayStep> steps{{std::move(ready),
                               [post](TPlatformImpl& impl) {
                                 post(MessageId::kSysKeyDown, 0x12, false, true)(impl);
                                 post(MessageId::kSysKeyDown, 'M', false, true)(impl);
                               }},
                              {after(660), repeatM, 20000, 0},
                              {after(40), repeatM, 20000, 0}};
  if (altFirst) {
    steps.push_back({after(40), post(MessageId::kKeyUp, 0x12, true, false), 20000, 0});
    for (int i = 0; i < 3; ++i)
      steps.push_back({after(40), post(MessageId::kKeyDown, 'M', true, false), 20000, 0});
    steps.push_back({after(40), post(MessageId::kKeyUp, 'M', true, false), 20000, 0});
  } else {
    steps.push_back({after(40), post(MessageId::kSysKeyUp, 'M', true, true), 20000, 0});
    steps.push_back({after(40), post(MessageId::kKeyUp, 0x12, true, false), 20000, 0});
  }
  return steps;
}

// How many of four helper points of the garden's paths (each drawn as a
// white square) show white.
int PathPointsDrawn(TPlatformImpl& impl) {
  int drawn = 0;
  for (const auto& [x, y] :
       {std::pair{480, 520}, std::pair{280, 500}, std::pair{620, 410}, std::pair{680, 560}})
    drawn +=
        FramePixel(impl, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) == 0xFFFFFF ? 1 : 0;
  return drawn;
}
std::function<bool(TPlatformImpl&)> PathsDrawnOver(std::function<bool(TPlatformImpl&)> frame,
                                                   int drawn) {
  return [frame = std::move(frame), drawn](TPlatformImpl& impl) {
    return frame(impl) && PathPointsDrawn(impl) == drawn;
  };
}

bool Editing(const char* root) {
  const VSceneEditor* editor = VSceneEditor::Current();
  return editor != nullptr && editor->EditingInProgress() && editor->GetRootNode() &&
         editor->GetRootNode()->GetName() == root;
}

}  // namespace

TEST_F(SamplePlayTest, AHeldKeyActsOnItsPressAndThePathsGoWithTheGarden) {
  const auto titleEdited = [](TPlatformImpl& impl) {
    return TitleAlone(impl) && Editing("titlewindow");
  };
  const auto titleNotEdited = [](TPlatformImpl& impl) {
    return TitleAlone(impl) && !VSceneEditor::Current()->EditingInProgress();
  };
  const auto boxSaysSixW = [](TPlatformImpl& impl) {
    return NameBoxShown(impl) && NodeText("players", "namebox") == "WWWWWW";
  };
  std::vector<PlayStep> steps;
  const auto add = [&steps](std::vector<PlayStep> more) {
    steps.insert(steps.end(), more.begin(), more.end());
  };
  add(HeldKey(TitleAlone, 0x1B, 7, 0, 0x12));  // Alt tapped under it
  add({{HeldFor(QuitDialogShown, 800), kQuitDialogNo}});
  add(HeldKey(TitleAlone, 0x71, 7, 0, 0x11));  // F2, Ctrl tapped under it
  add({{HeldFor(titleEdited, 500), Press(0x71)}});
  add(HeldKey(titleNotEdited, 'H', 7, 'h'));
  add(HeldKey(RoomAlone, 0x1B, 7));
  add({{HeldFor(RoomUnderDialog, 800), kLeaveStay},
       {RoomAlone, kRoomBack},
       {TitleAlone, TitleButton(kPlayersButtonY)}});
  add(HeldKey(NameBoxShown, 'W', 5, 'W'));
  add({{boxSaysSixW, kPlayersBack}, {TitleAlone, TitleButton(kGardenButtonY)}});
  // The paths: shown in the garden, dimmed by the question and the pause
  // screen, hidden by the room.
  add(HeldKey(GardenAlone, 'D', 7, 'd', 0x10));  // Shift tapped under it
  add({{HeldFor(PathsDrawnOver(GardenAlone, 4), 500), Press(0x1B)},
       {PathsDrawnOver(LeaveDialogShown, 0), kLeaveStay},
       {PathsDrawnOver(GardenAlone, 4), LoseFocus},
       {PathsDrawnOver(PauseShown, 0), kResume},
       {PathsDrawnOver(GardenAlone, 4), Press('D', 'd')},
       {PathsDrawnOver(GardenAlone, 0), Press('D', 'd')},
       // D pressed, then Alt, D let go under Alt (its key up a system key,
       // which the game does not see), Alt let go: the next D, a moment
       // later, is a press.
       {PathsDrawnOver(GardenAlone, 4),
        [](TPlatformImpl& impl) {
          host::window::KeyParam alt;
          alt.altDown = 1;
          impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyDown, 'D', 0});
          impl.Windows().PostInput({impl.MainWindow(), MessageId::kSysKeyDown, 0x12, alt.Pack()});
          impl.Windows().PostInput({impl.MainWindow(), MessageId::kSysKeyUp, 'D', alt.Pack()});
          impl.Windows().PostInput({impl.MainWindow(), MessageId::kKeyUp, 0x12, 0});
        }},
       {HeldFor(PathsDrawnOver(GardenAlone, 0), 600), Press('D', 'd')},
       {PathsDrawnOver(GardenAlone, 4), Press('H', 'h')},
       {PathsDrawnOver(RoomAlone, 0), kRoomBack},
       {TitleAlone, Press('M', 'm')}});
  add(HeldKey(BoardAlone, 'R', 7, 'r', 0x10));  // one new deal
  add({{HeldFor(BoardAlone, 300), kBoardBack}});
  // Alt+M held past the first repeat mutes once; Alt+M again, a moment
  // after, unmutes; held with Alt let go first, it mutes once and its
  // repeats without Alt are no M pressed on the title (no board).
  const auto titleMuted = [](bool muted) {
    return HeldFor(
        [muted](TPlatformImpl& impl) {
          return TitleAlone(impl) &&
                 AskTheGame("return tostring(sound.IsSoundMuted())") == (muted ? "true" : "false");
        },
        200);
  };
  add(AltMHeld(TitleAlone, false));
  add({{titleMuted(true), [](TPlatformImpl& impl) { PostAltKey(impl, 'M'); }}});
  add(AltMHeld(titleMuted(false), true));
  add({{titleMuted(true), Press(0x1B)},
       {QuitDialogShown, ClickAt(330, 348)}});  // Yes
  Quickly(steps);
  size_t reached = 0;
  const std::string printed = PlaySteps(steps, "held-keys", &reached);
  EXPECT_EQ(reached, steps.size()) << printed;
  ExpectNotesInOrder(printed, {"quit dialog: no", "editor on: titlewindow",
                               "editor off",      "hog room shown",
                               "quit dialog: no", "hog room closed: title",
                               "garden shown",    "paths shown",
                               "quit dialog: no", "paused",
                               "resumed",         "paths hidden",
                               "paths shown",     "paths hidden",
                               "paths shown",     "hog room shown",
                               "board dealt",     "match3 shown",
                               "board dealt",     "match3 closed",
                               "sound muted",     "sound on",
                               "sound muted",     "quit dialog: yes"});
  EXPECT_EQ(CountOf(printed, "sample: board dealt"), 2u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: editor on"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: editor off"), 1u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: hog room shown"), 2u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: quit dialog: no"), 3u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: paths "), 5u) << printed;
  EXPECT_EQ(CountOf(printed, "sample: sound "), 3u) << printed;
  ExpectNoScriptError(Log());
}
