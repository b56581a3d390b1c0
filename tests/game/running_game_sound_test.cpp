// The sample game's sound as a player meets it, on the memory backends
// with the device-less sound manager (every sound still ends on time): the
// title's music cross-fades into the garden's, two voice-over lines play one
// after the other, a click plays an effect, and Alt+M mutes; the mute holds
// in the next run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/platform_sound.h"
#include "core/app/platform.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "framework/sound/sound.h"
#include "framework/sound/sound_manager.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "game_folders_test.h"
#include "host/window/key_param.h"
#include "host/window/memory/memory_window_backend.h"
#include "support/scoped_env.h"

namespace {

// A task of the platform's per-frame list that calls `step` with the
// platform's time until it answers false.
class TickScript : public TTask {
 public:
  explicit TickScript(std::function<bool()> step) : mStep(std::move(step)) {}
  bool Run() override { return mStep(); }

 private:
  std::function<bool()> mStep;
};

std::string NameOf(const std::shared_ptr<VSound>& sound) {
  return sound && sound->GetAsset() ? sound->GetAsset()->GetName().CStr() : "";
}

class RunningGameSoundTest : public GameFoldersTest {
 protected:
  RunningGameSoundTest() : GameFoldersTest("running-game-sound") {}

  // Runs the sample with `step` called every frame until it answers false
  // (then the game is asked to exit); answers what the scripts printed.
  std::string RunSample(const std::function<bool(TPlatform&)>& step) {
    SetGameDefaults();
    testing::internal::CaptureStdout();
    PlatformMain(
        // No splash card: it would take the first key and click.
        std::string("qev --multiple options=splashtime=0 -wd=") + ENGINE_SOURCE_DIR + "/sample",
        [&](TPlatform& platform, const char* commandLine) {
          platform.AddTask(std::make_unique<TickScript>([&platform, &step] {
            if (step(platform)) return true;
            platform.Exit(0);
            return false;
          }));
          GameMain(platform, commandLine);
        },
        false,
        [] {
          return std::make_unique<host::window::WindowSystem>(
              std::make_unique<host::window::MemoryWindowBackend>());
        });
    return testing::internal::GetCapturedStdout();
  }

  static void PressAltM(TPlatform& platform) {
    TPlatformImpl& impl = platform.Impl();
    host::window::KeyParam bits;
    bits.altDown = 1;
    impl.Windows().PostInput(
        {impl.MainWindow(), host::window::MessageId::kSysKeyDown, 'M', bits.Pack()});
    impl.Windows().PostInput(
        {impl.MainWindow(), host::window::MessageId::kSysKeyUp, 'M', bits.Pack()});
  }

  static float MasterVolume(TPlatform& platform) {
    TPlatformSound* sound = platform.Impl().Sound();
    return sound != nullptr ? sound->Manager()->GetGroupVolume(-1) : -1.0f;
  }

  test_support::ScopedEnv mDevice{"ENGINE_SOUND_DEVICE", "none"};
};

TEST_F(RunningGameSoundTest, MusicCrossFadesVoiceOversQueueClicksSoundAndAltMMutesAcrossARestart) {
  std::vector<std::string> music, voices;
  bool bothTracksAtOnce = false, clickHeard = false, muted = false;
  float mutedMaster = -1.0f;
  uint32_t clickAt = 0, gardenClickAt = 0;
  const std::string printed = RunSample([&](TPlatform& platform) {
    VSoundManager* sound = VSoundManager::Get();
    if (sound == nullptr) return true;
    const std::string track = NameOf(sound->GetMusic());
    if (!track.empty() && (music.empty() || music.back() != track)) music.push_back(track);
    // The title menu's "Garden" button, pressed every second while the
    // title's theme is the music (the first presses may come before the
    // menu takes input).
    if (track == "sounds/title_theme.ogg" && platform.GetTime() >= gardenClickAt + 1000) {
      TPlatformImpl& impl = platform.Impl();
      const auto point = host::window::PackPoint(400, 355);
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kMouseMove, 0, point});
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonDown, 1, point});
      impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kLeftButtonUp, 0, point});
      gardenClickAt = platform.GetTime();
    }
    if (sound->IsSoundPlaying("sounds/title_theme.ogg") &&
        sound->IsSoundPlaying("sounds/garden_theme.ogg"))
      bothTracksAtOnce = true;
    const std::string voice = NameOf(sound->GetCurrentVoiceOver());
    if (!voice.empty() && (voices.empty() || voices.back() != voice)) voices.push_back(voice);
    if (voices.size() == 2 && clickAt == 0) {
      TPlatformImpl& impl = platform.Impl();
      const auto post = [&](host::window::MessageId id, std::uintptr_t keys) {
        impl.Windows().PostInput({impl.MainWindow(), id, keys, host::window::PackPoint(700, 550)});
      };
      post(host::window::MessageId::kMouseMove, 0);
      post(host::window::MessageId::kLeftButtonDown, 1);
      post(host::window::MessageId::kLeftButtonUp, 0);
      clickAt = platform.GetTime();
    }
    if (clickAt != 0 && sound->IsSoundPlaying("sounds/click.ogg")) clickHeard = true;
    if (clickHeard && !muted) {
      PressAltM(platform);
      muted = true;
      return true;
    }
    if (muted && sound->IsSoundMuted()) {
      mutedMaster = MasterVolume(platform);
      return false;
    }
    return platform.GetTime() < 30000;
  });
  EXPECT_EQ(music, (std::vector<std::string>{"sounds/title_theme.ogg", "sounds/garden_theme.ogg"}))
      << printed;
  EXPECT_TRUE(bothTracksAtOnce) << "the title's theme fades out under the garden's";
  EXPECT_EQ(voices, (std::vector<std::string>{"sounds/vo_welcome.ogg", "sounds/vo_hint.ogg"}))
      << printed;
  EXPECT_TRUE(clickHeard);
  EXPECT_FLOAT_EQ(mutedMaster, 0.0f);
  EXPECT_NE(printed.find("sample: sound muted\n"), std::string::npos) << printed;

  // The next run starts muted; Alt+M brings the sound back.
  float startMaster = -1.0f, endMaster = -1.0f;
  bool pressed = false;
  const std::string second = RunSample([&](TPlatform& platform) {
    VSoundManager* sound = VSoundManager::Get();
    if (sound == nullptr || sound->GetMusic() == nullptr) return true;
    if (!pressed) {
      startMaster = MasterVolume(platform);
      PressAltM(platform);
      pressed = true;
      return true;
    }
    if (sound->IsSoundMuted()) return platform.GetTime() < 30000;
    endMaster = MasterVolume(platform);
    return false;
  });
  EXPECT_NE(second.find("sample: sound starts muted\n"), std::string::npos) << second;
  EXPECT_FLOAT_EQ(startMaster, 0.0f);
  EXPECT_FLOAT_EQ(endMaster, 1.0f);
  EXPECT_NE(second.find("sample: sound on\n"), std::string::npos) << second;
}

}  // namespace
