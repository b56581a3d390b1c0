/*
 * Checks the Lua table "purefunc" and the RPureFunc class: the game mode, the numbers it reads
 * from the value store and the quit flag. Scripts set a value through one function and read it
 * back through another. The last part sends key events straight to the core and counts the string
 * files the platform was asked for.
 */
#include "framework/core/services/game_queries.h"

#include <gtest/gtest.h>

#include "../state_fixture.h"

namespace {

using GameQueriesTest = StateTest;

}  // namespace

TEST_F(GameQueriesTest, GameModeIsClampedAndKeptGlobally) {
  struct Case {
    const char* argument;
    const char* stored;
  };
  // The mode ends as 0 or 1: 5 is limited to 1, -3 to 0, and 0.9 loses its fraction. The last case
  // leaves 1 behind, which the check after Restart relies on.
  const Case cases[] = {{"5", "1"}, {"-3", "0"}, {"0.9", "0"}, {"1", "1"}};
  for (const Case& c : cases) {
    Run(L(), std::string("purefunc.SetGameMode(") + c.argument + ")");
    EXPECT_EQ(Eval("purefunc.GetGameMode()"), c.stored) << c.argument;
  }
  Restart();
  EXPECT_EQ(Eval("purefunc.GetGameMode()"), "1");

  // With nothing to keep the mode in, setting it has no effect and the getters answer 0.
  RPureFunc alone(nullptr, nullptr, nullptr);  // no state, no value store
  alone.SetGameMode(1);
  EXPECT_EQ(alone.GetGameMode(), 0);
  EXPECT_EQ(alone.GetCurrentLevelNum(), 0u);
}

TEST_F(GameQueriesTest, GameValuesFlagsAndTheLanguageShortcut) {
  Run(L(), "value.SetNumber('game.levelsbeat', -1); value.SetNumber('game.actualmoney', 250.7)");
  // The stored -1 is read as an unsigned 32-bit number, so it wraps to 4294967295.
  EXPECT_EQ(Eval("purefunc.GetCurrentLevelNum()"), "4294967295");
  EXPECT_EQ(Eval("purefunc.GetCashBalance()"), "250");
  EXPECT_EQ(Eval("purefunc.IsGlimmerly()"), "false");
  // Lua counts 0 as true, so it opens the flag; nil clears it.
  Run(L(), "purefunc.SetQuitOpen(0)");
  EXPECT_EQ(Eval("purefunc.QuitOpen()"), "true");
  Run(L(), "purefunc.SetQuitOpen(nil)");
  EXPECT_EQ(Eval("purefunc.QuitOpen()"), "false");

  const size_t loads = platform.stringFiles.size();
  struct Case {
    int32_t code;
    uint32_t data;
    bool reloads;
  };
  // Ctrl is what makes the key reload the strings, and Shift beside it does no harm. The scene
  // manager gets the key in each case.
  const Case cases[] = {{115, kModifierCtrl, true}, {83, kModifierCtrl | kModifierShift, true}, {115, 0, false}};
  size_t expected = loads;
  for (const Case& c : cases) {
    TPlatformEvent key;
    key.type = PlatformEventType::kKeyDown;
    key.code = c.code;
    key.data = c.data;
    hadex->HandleMessage(key);
    expected += c.reloads ? 1 : 0;
    EXPECT_EQ(platform.stringFiles.size(), expected) << c.code;
    EXPECT_EQ(scenes.events.back(), PlatformEventType::kKeyDown);
  }
}
