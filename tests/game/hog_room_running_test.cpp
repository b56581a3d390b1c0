// The sample's hidden-object room in the running game, on the memory
// backends: H opens it, the listed objects are clicked where they are drawn,
// and the level ends and closes the room; a run left half-way comes back
// with the same objects and its finds gone.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <cstdlib>

#include "core/app/platform_impl.h"
#include "framework/scene/nodes/scene_node.h"
#include "framework/widgets/controls/bar_gauge.h"
#include "game/hidden_object/hog_game.h"
#include "game/hidden_object/hog_object.h"
#include "host/display/memory/memory_presenter.h"
#include "host/display/memory/png_file.h"
#include "running_game_fixture.h"

namespace {

using NameSet = std::set<std::string>;

NameSet NamesOf(const VHOGGame::ObjectList& objects) {
  NameSet names;
  for (const auto& object : objects) names.insert(object->GetName());
  return names;
}

// Plays the room from the first frames: presses H, waits for the level, then
// clicks an empty spot of the room once and, every 300 ms once the progress
// gauge is at rest, the first object still to find, at its place on the
// display, until `finds` objects are found (negative: all of them and until the room has closed); then presses
// Escape. What it saw of the level is kept for the test.
class HOGRoomPlayer {
 public:
  explicit HOGRoomPlayer(int finds) : mFinds(finds) {}

  std::unique_ptr<TTask> Task(TPlatform& platform) {
    return std::make_unique<TickScript>(
        [this, &platform](int tick) { return Step(platform, tick); });
  }

  NameSet toFind;  // the objects listed when the level was ready
  NameSet found;   // the objects found when the level was ready
  NameSet clicked;
  // A pixel near the full end of the progress gauge's meter when the level
  // was ready and half a second after the last find.
  uint32_t gaugeEndAtStart = 0;
  uint32_t gaugeEndAtLastFind = 0;
  bool completed = false;
  bool timedOut = false;

 private:
  bool Step(TPlatform& platform, int tick) {
    TPlatformImpl& impl = platform.Impl();
    const auto post = [&](host::window::MessageId id, std::uintptr_t keys, int x, int y) {
      impl.Windows().PostInput({impl.MainWindow(), id, keys, host::window::PackPoint(x, y)});
    };
    const auto click = [&](int x, int y) {
      post(host::window::MessageId::kMouseMove, 0, x, y);
      post(host::window::MessageId::kLeftButtonDown, 1, x, y);
      post(host::window::MessageId::kLeftButtonUp, 0, x, y);
    };
    const uint32_t now = platform.GetTime();
    if (tick == 1) mStart = now;
    // H once the title has shown for a moment, as a player presses it.
    if (!mPressedH && mTitle.Enough(impl, now)) {
      mPressedH = true;
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 'H', 0});
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 'H', 0});
    }
    if (now - mStart > 60000) {
      timedOut = true;
      return Leave(impl);
    }
    VHOGGame* game = VHOGGame::Current();
    if (!game || !game->IsReady()) {
      // The room closes itself once everything is found; the layer under
      // it gets a moment to show again.
      if (mReady && mFinds < 0 && !completed) {
        completed = true;
        mLeaveAt = now + 1000;
      }
      return !(completed && now >= mLeaveAt) || Leave(impl);
    }
    if (game->GetRemaining().empty() && mLastFindAt == 0) mLastFindAt = now;
    if (mLastFindAt != 0 && gaugeEndAtLastFind == 0 && now >= mLastFindAt + 500) {
      gaugeEndAtLastFind = GaugeEnd(impl);
      SaveTestFrame(impl, "hog-progress-full.png");
    }
    if (!mReady) {
      mReady = true;
      gaugeEndAtStart = GaugeEnd(impl);
      toFind = NamesOf(game->GetRemaining());
      found = NamesOf(game->GetFound());
      // The player clicks once the room shows.
      mWallClickAt = now + 100;
      mNextClick = mWallClickAt + 300;
      return true;
    }
    if (mWallClickAt != 0 && now >= mWallClickAt) {
      mWallClickAt = 0;
      click(760, 40);  // the wall: a miss
      return true;
    }
    if (now < mNextClick || GaugeMoving(*game)) return true;
    mNextClick = now + 300;
    const int foundNow = static_cast<int>(game->GetFound().size() - found.size());
    if (mFinds >= 0 && foundNow >= mFinds) return Leave(impl);
    if (game->GetRemaining().empty()) return true;
    const auto& object = game->GetRemaining().front();
    clicked.insert(object->GetName());
    const TVec2 at = object->GetAbsPosition();
    click(static_cast<int>(at.x), static_cast<int>(at.y));
    return true;
  }

  // Whether the room's progress gauge is still gliding to a find's share;
  // on a loaded machine 300 ms may not be enough for it to come to rest.
  static bool GaugeMoving(VHOGGame& game) {
    if (game.GetRemaining().empty()) return false;
    VSceneNode::NodePtr node = game.GetRemaining().front();
    while (node && node->GetParent()) node = node->GetParent();
    if (!node) return false;
    const auto gauge = VBarGauge::CastFrom(node->FindChildByName("hogprogress"));
    return gauge && gauge->IsMoving();
  }

  // The gauge lies at the top of the room, 240 to 560 across, its meter
  // inside a margin of 5.
  static uint32_t GaugeEnd(TPlatformImpl& impl) {
    return FramePixel(impl, 545, 26);
  }

  // Escape asks whether to leave the game; Return answers Yes.
  bool Leave(TPlatformImpl& impl) {
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x1B, 0});
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyDown, 0x0D, 0});
    return false;
  }

  int mFinds;
  bool mReady = false;
  bool mPressedH = false;
  TitleShownFor mTitle;
  uint32_t mStart = 0;
  uint32_t mNextClick = 0;
  uint32_t mWallClickAt = 0;
  uint32_t mLeaveAt = 0;
  uint32_t mLastFindAt = 0;
};

// The meter's warm orange against the gauge's dark trough.
bool LooksLikeTheMeter(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 100;
}

// Opens the room, finds one object and, in the next frame, while the found
// object still flies and fades, presses Escape (the question covers the
// room, whose clock stops with the fade half-way) and goes back to the
// title, which closes the room with the fade still running; then leaves the
// game from the title once the find's flight would have ended.
class FindThenLeaveForTheTitle {
 public:
  std::unique_ptr<TTask> Task(TPlatform& platform) {
    return std::make_unique<TickScript>(
        [this, &platform](int tick) { return Step(platform, tick); });
  }

  bool fadingWhenLeft = false;
  bool roomClosed = false;
  bool timedOut = false;

 private:
  bool Step(TPlatform& platform, int tick) {
    TPlatformImpl& impl = platform.Impl();
    const uint32_t now = platform.GetTime();
    if (tick == 1) mStart = now;
    if (!mPressedH && mTitle.Enough(impl, now)) {
      mPressedH = true;
      PostKey(impl, 'H');
    }
    if (now - mStart > 60000) {
      timedOut = true;
      PostClose(impl);
      return false;
    }
    VHOGGame* game = VHOGGame::Current();
    switch (mPhase) {
      case 0:  // the room is ready: the first object to find is clicked
        if (!game || !game->IsReady() || game->GetRemaining().empty() || now < mWait) return true;
        if (mWait == 0) {
          mWait = now + 300;
          return true;
        }
        mObject = game->GetRemaining().front();
        mFoundBefore = game->GetFound().size();
        {
          const TVec2 at = mObject->GetAbsPosition();
          PostClick(impl, static_cast<int>(at.x), static_cast<int>(at.y));
        }
        mPhase = 1;
        return true;
      case 1:  // found: Escape at once
        if (!game || game->GetFound().size() == mFoundBefore) return true;
        mFoundAt = now;
        PostKey(impl, 0x1B);
        mPhase = 2;
        return true;
      case 2:  // the question is up: back to the title, once it shows
        if (AskTheGame("return sample.TopLayer()") != "question") return true;
        if (mQuestionAt == 0) mQuestionAt = now;
        if (now < mQuestionAt + 100) return true;
        fadingWhenLeft = mObject && mObject->ListenerCount() > 0;
        PostClick(impl, 400, 285);
        mPhase = 3;
        return true;
      case 3:  // the title is back: leave the game once the find's flight would be over
        if (!TitleMenuShown(impl) || now < mFoundAt + 1000) return true;
        roomClosed = VHOGGame::Current() == nullptr || !VHOGGame::Current()->IsReady();
        PostKey(impl, 0x1B);
        mPhase = 4;
        return true;
      default:
        if (QuitDialogShown(impl)) {
          PostKey(impl, 0x0D);
          return false;
        }
        return true;
    }
  }

  int mPhase = 0;
  bool mPressedH = false;
  TitleShownFor mTitle;
  uint32_t mStart = 0;
  uint32_t mWait = 0;
  size_t mFoundBefore = 0;
  uint32_t mFoundAt = 0;
  uint32_t mQuestionAt = 0;
  VHOGGame::ObjectPtr mObject;
};

class HOGRoomTest : public RunningGameTest {
 protected:
  HOGRoomTest() : RunningGameTest("hog-room") {}

  std::string Play(HOGRoomPlayer& player) {
    return RunSample([&](TPlatform& platform) { platform.AddTask(player.Task(platform)); },
                     [](TPlatform&) {});
  }
  // The values the progress gauge noted at rest, in order.
  static std::vector<double> Shares(const std::string& text) {
    const std::string note = "sample: hog progress ";
    std::vector<double> shares;
    for (size_t at = text.find(note); at != std::string::npos; at = text.find(note, at + 1))
      shares.push_back(std::stod(text.substr(at + note.size(), 3)));
    return shares;
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }
};

TEST_F(HOGRoomTest, ClickingEveryListedObjectEndsTheLevelAndClosesTheRoom) {
  HOGRoomPlayer player(-1);
  const std::string printed = Play(player);
  ASSERT_FALSE(player.timedOut) << printed;
  EXPECT_TRUE(player.completed) << printed;
  EXPECT_EQ(player.toFind.size(), 5u);
  EXPECT_EQ(player.clicked, player.toFind);
  EXPECT_NE(printed.find("sample: hog room new level\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("sample: hog miss nothing\n"), std::string::npos) << printed;
  EXPECT_EQ(Count(printed, "sample: hog found "), 5u) << printed;
  // The progress gauge starts empty, fills with the finds (a find during a
  // glide cuts it short, so not every fifth need show) and rests full.
  const std::vector<double> shares = Shares(printed);
  ASSERT_GE(shares.size(), 3u) << printed;
  EXPECT_EQ(shares.front(), 0.0);
  EXPECT_EQ(shares.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end())) << printed;
  // And on the display: empty at the start, full after the last find.
  EXPECT_FALSE(LooksLikeTheMeter(player.gaugeEndAtStart)) << std::hex << player.gaugeEndAtStart;
  EXPECT_TRUE(LooksLikeTheMeter(player.gaugeEndAtLastFind))
      << std::hex << player.gaugeEndAtLastFind;
  for (const std::string& name : player.toFind)
    EXPECT_NE(printed.find("sample: hog found " + name + "\n"), std::string::npos) << name;
  const size_t complete = printed.find("sample: hog room complete\n");
  ASSERT_NE(complete, std::string::npos) << printed;
  // The room hands the end of the level to the layer that opened it.
  EXPECT_NE(printed.find("sample: hog room closed: found\n", complete), std::string::npos)
      << printed;
}

TEST_F(HOGRoomTest, ARunLeftHalfWayComesBackWithTheSameObjectsAndItsFindsGone) {
  HOGRoomPlayer first(2);
  const std::string firstRun = Play(first);
  ASSERT_FALSE(first.timedOut) << firstRun;
  ASSERT_EQ(first.toFind.size(), 5u) << firstRun;
  ASSERT_EQ(first.clicked.size(), 2u);

  HOGRoomPlayer second(-1);
  const std::string secondRun = Play(second);
  ASSERT_FALSE(second.timedOut) << secondRun;
  EXPECT_NE(secondRun.find("sample: hog room restored, 2 found\n"), std::string::npos) << secondRun;
  // The gauge comes back at the share already found.
  const std::vector<double> shares = Shares(secondRun);
  ASSERT_FALSE(shares.empty()) << secondRun;
  EXPECT_EQ(shares.front(), 0.4);
  EXPECT_EQ(shares.back(), 1.0);
  EXPECT_EQ(second.found, first.clicked);
  NameSet stillToFind;
  std::set_difference(first.toFind.begin(), first.toFind.end(), first.clicked.begin(),
                      first.clicked.end(), std::inserter(stillToFind, stillToFind.end()));
  EXPECT_EQ(second.toFind, stillToFind);
  EXPECT_EQ(second.clicked, stillToFind);
  EXPECT_TRUE(second.completed) << secondRun;
  EXPECT_EQ(Count(secondRun, "sample: hog found "), 3u) << secondRun;
}

// A player who leaves the room for the title while a found object still
// fades: the room closes with the fade (its clock going with the layer),
// and the game goes on to the title and ends as it should.
TEST_F(HOGRoomTest, LeavingTheRoomWhileAFoundObjectFadesClosesItCleanly) {
  FindThenLeaveForTheTitle player;
  const std::string printed = RunSample(
      [&](TPlatform& platform) { platform.AddTask(player.Task(platform)); }, [](TPlatform&) {});
  ASSERT_FALSE(player.timedOut) << printed;
  EXPECT_TRUE(player.fadingWhenLeft) << printed;
  EXPECT_TRUE(player.roomClosed) << printed;
  ExpectNotesInOrder(
      printed, {"hog found ", "quit dialog: title", "hog room closed: title", "quit dialog: yes"});
  // Nothing of the room's is touched after it closed.
  EXPECT_EQ(Log().find("invalid object"), std::string::npos) << Log();
}

}  // namespace
