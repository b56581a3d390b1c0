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
  EXPECT_EQ(scenes.commands[0], "DoModal( \"scripts/pause.lua\" );");
  EXPECT_EQ(scenes.events.back(), PlatformEventType::kActivation);  // passed on

  // A name that tries to close the string stays inside it.
  hadex->SetPauseScript("x\" ); os.exit(1); --");
  Run(L(), "pause.ShowPauseWindow()");
  EXPECT_EQ(scenes.commands.back(), "DoModal( \"x\\\" ); os.exit(1); --\" );");
}

TEST_F(PauseTest, TheFlagsOutliveThePackage) {
  Run(L(), "pause.SetPaused(true)");
  Restart();
  EXPECT_EQ(Eval("pause.IsPaused()"), "true");
}
