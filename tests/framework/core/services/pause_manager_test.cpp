#include "framework/core/services/pause_manager.h"

#include <gtest/gtest.h>

#include "../state_fixture.h"

namespace {

class PauseTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    // The flags belong to the process: start each case from a known state.
    Run(L(), "pause.SetPaused(false); pause.SetPauseAvailable(false)");
  }
  void Activate(int32_t code) {
    TPlatformEvent event;
    event.type = PlatformEventType::kActivation;
    event.code = code;
    hadex->HandleMessage(event);
  }
};

}  // namespace

TEST_F(PauseTest, DeactivationPausesOnceAndQueuesThePauseWindow) {
  Activate(0);  // not available: nothing
  EXPECT_EQ(Eval("pause.IsPaused()"), "false");
  Run(L(), "pause.SetPauseAvailable(0)");  // 0 is true in Lua
  Activate(0);  // no window named yet: paused, nothing queued
  EXPECT_EQ(Eval("pause.IsPaused()"), "true");
  EXPECT_TRUE(scenes.commands.empty());

  Run(L(), "pause.SetPaused(); hadex.SetPauseScript('scripts/pause.lua')");
  EXPECT_EQ(Eval("pause.IsPaused()"), "false");
  Activate(1);  // activation never pauses
  Activate(0);
  Activate(0);  // already paused
  ASSERT_EQ(scenes.commands.size(), 1u);
  const std::string command = scenes.commands[0];
  EXPECT_NE(command.find("DoModal( \"scripts/pause.lua\" )"), std::string::npos) << command;
  EXPECT_EQ(scenes.events.back(), PlatformEventType::kActivation);  // passed on

  // A name that tries to close the string stays inside it.
  hadex->SetPauseScript("x\" ); os.exit(1); --");
  Run(L(), "pause.ShowPauseWindow()");
  EXPECT_NE(scenes.commands.back().find("DoModal( \"x\\\" ); os.exit(1); --\" )"),
            std::string::npos)
      << scenes.commands.back();
}

// The queued command run with DoModal's two outcomes: a pause window that
// cannot open (no value) leaves the game unpaused, one that opened and
// closed (a value, nil too) leaves the flag to the scripts.
TEST_F(PauseTest, APauseWindowThatCannotOpenLeavesTheGameUnpaused) {
  Run(L(), "hadex.SetPauseScript('scripts/pause.lua'); pause.SetPauseAvailable(true)");
  Activate(0);
  ASSERT_EQ(scenes.commands.size(), 1u);
  const std::string command = scenes.commands[0];
  for (const char* answer : {"", "nil", "'resumed'"}) {
    SCOPED_TRACE(answer);
    Run(L(), "pause.SetPaused(true)");
    EXPECT_EQ(
        Run(L(), std::string("local DoModal = function() return ") + answer + " end " + command),
        "");
    EXPECT_EQ(Eval("pause.IsPaused()"), *answer == '\0' ? "false" : "true");
  }
}

TEST_F(PauseTest, TheFlagsOutliveThePackage) {
  Run(L(), "pause.SetPaused(true)");
  Restart();
  EXPECT_EQ(Eval("pause.IsPaused()"), "true");
}
