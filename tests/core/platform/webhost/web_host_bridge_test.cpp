/*
 * Checks how game state changes become text calls to a hosting web page, and how the page's
 * messages change the game state. Start connects a TGameState to a WebHostBridge for one portal
 * and has to come first in each bridge test. Tests then set named states, and the calls that
 * result reach RecordingHost in eight-byte pieces, which it joins again for comparison. Messages
 * travel the other way as integers in the "windowmessage" state. Time is simulated, so intervals
 * and pauses are tested without waiting.
 */
#include "core/platform/webhost/web_host_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/gamestate/game_state.h"
#include "core/platform/tasks/platform_time.h"
#include "core/platform/webhost/call_text.h"
#include "core/platform/webhost/qrb_morva_handler.h"

namespace {

// The host side: records every piece and joins them into call texts.
class RecordingHost : public IWebHostEffects {
 public:
  // Collects pieces until one holds a NUL, looking at the low word's bytes first, lowest byte
  // first. Byte 5, for example, is bits 8 to 15 of the high word. Returning at the first NUL keeps
  // the remaining bytes of that piece from ending a second, empty call.
  void PostToHost(std::uint32_t low, std::uint32_t high) override {
    pending.push_back({low, high});
    ++posts;
    // A piece holding a NUL ends a call.
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t word = i < 4 ? low : high;
      if (((word >> (8 * (i % 4))) & 0xFF) == 0) {
        calls.push_back(JoinPieces(pending));
        pending.clear();
        return;
      }
    }
  }
  std::uint32_t TickMs() override { return now; }
  void ShowPauseCursor() override { arrowShown = true; }
  void RestoreGameCursor() override { arrowShown = false; }
  void ReleaseMouseCapture() override {}
  float GetMasterVolume() override { return volume; }
  void SetMasterVolume(float v) override { volume = v; }

  std::vector<CallPiece> pending;
  std::vector<std::string> calls;
  // Counts pieces, not calls, so even an unfinished call would show.
  int posts = 0;
  std::uint32_t now = 100000;
  bool arrowShown = false;
  float volume = 1.0f;
};

// A text takes length / 8 + 1 pieces, since the NUL needs room too: 29 characters give 4, 32 give
// 5 and 7 give 1.
TEST(CallText, PiecesCarryTheNulAndNothingMarksTheEnd) {
  struct Case {
    const char* text;
    size_t pieces;
  } cases[] = {
      {"SessionReady(\"<data></data>\")", 4},          // 29 characters and the NUL
      {"GameEnd(\"<gamedata></gamedata>\")", 5},       // 32: the fifth piece holds only the NUL
      {"Restart", 1},                                   // the eighth byte is the NUL
  };
  for (const Case& c : cases) {
    const auto pieces = CutIntoPieces(c.text);
    EXPECT_EQ(pieces.size(), c.pieces) << c.text;
    EXPECT_EQ(JoinPieces(pieces), c.text);
  }
  EXPECT_EQ(CutIntoPieces("Restart")[0].high, 0x00747261u);  // "art\0", little-endian
}

TEST(CallText, ScriptValuesCannotBreakTheCallOrItsMarkup) {
  // Unescaped, this value would close the string and the call, then the mode element, and add an
  // element of its own.
  const std::string value = "x\")</mode><evil>1</evil><mode>(\"";
  const std::string escaped = EscapeCallValue(value);
  EXPECT_EQ(escaped.find_first_of("\"<>"), std::string::npos);
  // A payload of 300 characters yields no call text at all, not a shortened one.
  EXPECT_FALSE(MakeCallText("GameReady", std::string(300, 'a')).has_value());
}

class BridgeTest : public testing::Test {
 protected:
  // The time source captures this fixture, so TearDown has to replace it before the fixture is
  // destroyed.
  void SetUp() override { SetPlatformTimeSource([this] { return mTime; }); }
  void TearDown() override { SetPlatformTimeSource({}); }
  // A game state with a bridge for the portal.
  WebHostBridge& Start(WebPortal portal, bool hostedByProgram = false) {
    // The bridge is shared between the fixture and the handler that mState owns, so the returned
    // reference stays valid throughout the test.
    mBridge = std::make_shared<WebHostBridge>(portal, mHost, hostedByProgram);
    mState.AddHandler(std::make_unique<TQrbMorvaHandler>(mBridge, mState));
    return *mBridge;
  }
  void HostSends(int code) { mState.SetStateInt("windowmessage", code); }
  // Moves the platform clock and the host's tick count together; they start at different values,
  // so only differences between readings are meaningful.
  void Pass(std::uint32_t ms) {
    mTime += ms;
    mHost.now += ms;
  }
  std::uint32_t mTime = 5000;
  // Declared before mState and mBridge, hence destroyed after them: the bridge is given this host
  // and must not outlive it.
  RecordingHost mHost;
  TGameState mState;
  std::shared_ptr<WebHostBridge> mBridge;
};

TEST_F(BridgeTest, QrbSessionSendsLoadAndReadyOnceAndPausesUntilResumed) {
  WebHostBridge& bridge = Start(WebPortal::kQrb);
  mState.SetStateInt("loadbroadcast", 0);
  mState.SetStateInt("sessionready", 0);
  // The second round of both states adds no calls, so the count below stays at 2.
  mState.SetStateInt("loadbroadcast", 0);
  mState.SetStateInt("sessionready", 0);
  ASSERT_EQ(mHost.calls.size(), 2u);
  EXPECT_EQ(mHost.calls[0], "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")");
  EXPECT_EQ(mHost.calls[1], "SessionReady(\"<data></data>\")");
  EXPECT_TRUE(mState.QueryPaused());
  EXPECT_TRUE(mHost.arrowShown);
  Pass(700);
  // Code 5 resumes the game; the 700 ms since the pause began are what PausedTime reports.
  HostSends(5);
  EXPECT_FALSE(mState.QueryPaused());
  EXPECT_FALSE(mHost.arrowShown);
  EXPECT_EQ(bridge.PausedTime(), 700u);
}

TEST_F(BridgeTest, GameReadyEscapesTheModeText) {
  Start(WebPortal::kQrb);
  mState.SetState("gamemode", "a\"<b>&");
  ASSERT_EQ(mHost.calls.size(), 1u);
  EXPECT_EQ(mHost.calls[0], "GameReady(\"<data><mode>a&quot;&lt;b&gt;&amp;</mode></data>\")");
}

TEST_F(BridgeTest, ScoreBroadcastsAtMostEveryFiveSeconds) {
  Start(WebPortal::kQrb);
  // The 10 is dropped, 20 goes out at second 0, 30 is held back at second 1, and 40 goes out at
  // second 6. The held score is not sent later; the next one allowed carries the newer value.
  mState.SetState("score", "10");  // not in a game yet
  HostSends(7);
  mState.SetState("score", "20");
  Pass(1000);
  mState.SetState("score", "30");
  Pass(5000);
  mState.SetState("score", "40");
  ASSERT_EQ(mHost.calls.size(), 2u);
  EXPECT_EQ(mHost.calls[0], "ScoreBroadcast(\"<game><score>20</score><time>0</time></game>\")");
  EXPECT_EQ(mHost.calls[1], "ScoreBroadcast(\"<game><score>40</score><time>6</time></game>\")");
}

TEST_F(BridgeTest, StartMessageLeavesTheMenuFirstThenAsksForRestart) {
  Start(WebPortal::kQrb);
  HostSends(7);
  // The first code 7 only starts play from the menu. The second, arriving during a game, raises
  // the restart request, and reading the request clears it, so the next query is false. The menu
  // request behaves the same way.
  EXPECT_FALSE(mState.QueryRestartMode());
  HostSends(7);
  EXPECT_TRUE(mState.QueryRestartMode());
  EXPECT_FALSE(mState.QueryRestartMode());
  HostSends(1);
  EXPECT_TRUE(mState.QueryJumpToMenu());
  EXPECT_FALSE(mState.QueryJumpToMenu());
}

TEST_F(BridgeTest, QrbKeepsTheSoundOffOutsideAGame) {
  Start(WebPortal::kQrb);
  HostSends(99);  // an unknown code only updates the mute
  EXPECT_EQ(mHost.volume, 0.0f);
  EXPECT_TRUE(mState.QueryMuteGame());
  HostSends(7);
  EXPECT_EQ(mHost.volume, 1.0f);
  mState.SetState("gameover", "1");
  EXPECT_EQ(mHost.volume, 0.0f);
  EXPECT_EQ(mHost.calls.back(), "GameEnd(\"<gamedata></gamedata>\")");
}

TEST_F(BridgeTest, MorvaBreakIntervalRestartAndPauseCalls) {
  WebHostBridge& bridge = Start(WebPortal::kMorva);
  mState.SetState("cmdline", "game.exe -morva -com_interval=120");
  EXPECT_EQ(bridge.BreakInterval(), 120);
  EXPECT_STREQ(mState.GetState("systemmode").CStr(), "morva");
  HostSends(7);
  EXPECT_STREQ(mState.GetState("restartbutton").CStr(), "0");
  // One second past the 120-second break interval taken from the command line, which turns the
  // restart button's answer from "0" to "1".
  Pass(121000);
  EXPECT_STREQ(mState.GetState("restartbutton").CStr(), "1");
  mState.SetState("level", "2");
  mState.SetState("score", "55");
  mState.SetState("gameover", "1");
  mState.SetState("restartbutton", "1");
  mState.SetState("pause", "1");
  // Guards the indexing from the end below. The submitted time of 121 is the 121000 ms passed
  // since code 7.
  ASSERT_GE(mHost.calls.size(), 4u);
  const size_t n = mHost.calls.size();
  EXPECT_EQ(mHost.calls[n - 4],
            "ScoreSubmit(\"<game><score>55</score><time>121</time><level>2</level>"
            "<sublevel>0</sublevel></game>\")");
  EXPECT_EQ(mHost.calls[n - 2], "Restart");
  EXPECT_EQ(mHost.calls[n - 1], "GamePause(\"<data>true</data>\")");
  EXPECT_FALSE(mState.QueryPaused());  // Morva never pauses after sending
}

TEST_F(BridgeTest, KixOnlyAnswersTheSystemMode) {
  Start(WebPortal::kKix);
  mState.SetState("cmdline", "game -kix");
  mState.SetState("gamemode", "x");
  // Code 4 has no effect here either: no call is posted and the game is not paused.
  HostSends(4);
  EXPECT_TRUE(mHost.calls.empty());
  EXPECT_FALSE(mState.QueryPaused());
  EXPECT_STREQ(mState.GetState("systemmode").CStr(), "kix");
}

TEST_F(BridgeTest, HostedByAProgramPostsNothing) {
  Start(WebPortal::kQrb, true);
  mState.SetState("gamemode", "play");
  EXPECT_EQ(mHost.posts, 0);
}

}  // namespace
