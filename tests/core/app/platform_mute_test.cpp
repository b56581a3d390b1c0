// The game state's "mute" and the player's mute hold separate shares of the
// sound manager's master volume, so neither undoes the other.
#include <gtest/gtest.h>

#include <memory>

#include "core/app/platform_sound.h"
#include "core/app/platform_impl.h"
#include "core/sound/sound_manager.h"
#include "host/window/memory/memory_window_backend.h"
#include "support/platform_test.h"

namespace {

// Runs a platform with a game state on the memory window backend; sound is left for the test to
// start, so a state can be set before it.
class PlatformMuteTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    mImpl =
        std::make_unique<TPlatformImpl>(std::make_unique<host::window::WindowSystem>(
                                            std::make_unique<host::window::MemoryWindowBackend>()),
                                        TPlatformImpl::Options{});
    mImpl->CreateGameState();
  }
  void TearDown() override {
    // The platform is destroyed before the base fixture takes down what it set up.
    mImpl.reset();
    PlatformTest::TearDown();
  }
  // Group -1 reads the master volume with the shares combined, so it is 0 while either mute holds.
  float Master() { return mImpl->Sound()->Manager()->GetGroupVolume(-1); }

  std::unique_ptr<TPlatformImpl> mImpl;
};

TEST_F(PlatformMuteTest, TheGameStatesMuteAndThePlayersMuteDoNotUndoEachOther) {
  mImpl->GameState()->SetState("mute", "1");  // before sound starts: carried over
  mImpl->StartSound(host::audio::DeviceKind::None);
  EXPECT_FLOAT_EQ(Master(), 0.0f);
  TSoundManager& manager = *mImpl->Sound()->Manager();
  manager.SetMasterVolume(0.0f);  // the player mutes too
  // Only the game state's share goes back to 1; the player's is still 0, so the result stays 0.
  mImpl->GameState()->SetState("mute", "0");
  EXPECT_FLOAT_EQ(Master(), 0.0f) << "the player's mute stands";
  mImpl->GameState()->SetState("mute", "1");
  // The mirror case: the player's share is 1 and the game state's 0.
  manager.SetMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(Master(), 0.0f) << "the game state's mute stands";
  mImpl->GameState()->SetState("mute", "0");
  EXPECT_FLOAT_EQ(Master(), 1.0f);
  EXPECT_FLOAT_EQ(manager.GetMasterShare(TMasterVolumeShare::kWebHost), 1.0f);
  mImpl->StopSound();
}

}  // namespace
