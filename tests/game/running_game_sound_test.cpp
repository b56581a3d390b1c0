// The sample game's sound as a player meets it, on the memory backends
// with the device-less sound manager (every sound still ends on time): the
// title's music cross-fades into the garden's, two voice-over lines play one
// after the other, a click plays an effect, and Alt+M mutes; the mute holds
// in the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>


#include "core/app/platform.h"
#include "core/app/platform_sound.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "framework/sound/sound.h"
#include "framework/sound/sound_manager.h"
#include "game/game_defaults.h"
#include "game/game_main.h"
#include "game_folders_test.h"
#include "host/window/key_param.h"
#include "host/window/memory/memory_window_backend.h"
#include "ogg_tone.h"
#include "running_game_fixture.h"
#include "support/ogg_page_bytes.h"
#include "support/scoped_env.h"

namespace {

// A task of the platform's per-frame list that calls `step` with the
// platform's time until it answers false.
class SoundTickScript : public TTask {
 public:
  explicit SoundTickScript(std::function<bool()> step) : mStep(std::move(step)) {}
  bool Run() override { return mStep(); }

 private:
  std::function<bool()> mStep;
};

void WriteSoundFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

std::string NameOf(const std::shared_ptr<VSound>& sound) {
  return sound && sound->GetAsset() ? sound->GetAsset()->GetName().CStr() : "";
}

class RunningGameSoundTest : public GameFoldersTest {
 protected:
  RunningGameSoundTest() : GameFoldersTest("running-game-sound") {}

  // Runs the sample with `step` called every frame until it answers false
  // (then the game is asked to exit); answers what the scripts printed.
  std::string RunSample(const std::function<bool(TPlatform&)>& step) {
    return RunGame(std::string(ENGINE_SOURCE_DIR) + "/sample", step);
  }

  // The same with the game in `folder`.
  std::string RunGame(const std::string& folder, const std::function<bool(TPlatform&)>& step) {
    SetGameDefaults();
    testing::internal::CaptureStdout();
    PlatformMain(
        // No splash card: it would take the first key and click.
        "qev --multiple options=splashtime=0 -wd=" + folder,
        [&](TPlatform& platform, const char* commandLine) {
          platform.AddTask(std::make_unique<SoundTickScript>([&platform, &step] {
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

  // Alt+M as a keyboard gives it: Alt's press, M as system keys, Alt let go.
  static void PressAltM(TPlatform& platform) {
    TPlatformImpl& impl = platform.Impl();
    host::window::KeyParam bits;
    bits.altDown = 1;
    for (const std::uintptr_t key : {std::uintptr_t{0x12}, std::uintptr_t{'M'}})
      impl.Windows().PostInput(
          {impl.MainWindow(), host::window::MessageId::kSysKeyDown, key, bits.Pack()});
    impl.Windows().PostInput(
        {impl.MainWindow(), host::window::MessageId::kSysKeyUp, 'M', bits.Pack()});
    impl.Windows().PostInput({impl.MainWindow(), host::window::MessageId::kKeyUp, 0x12, 0});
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

// Sound files a game plays that the engine cannot play as they are, played
// by the scripts as the player meets them: the first page of an effect's
// sound damaged is named once, and the rest plays; music whose last page
// gives no position plays to its end instead of stopping at once, and is
// named; a file no reader takes is the log's line, and standard error says
// why.
TEST_F(RunningGameSoundTest, DamagedAndUnreadableSoundFilesAreNamedAndPlayWhatTheyHold) {
  const std::filesystem::path game = mData / "sounds";
  std::filesystem::copy(std::string(ENGINE_SOURCE_DIR) + "/examples/smallest", game,
                        std::filesystem::copy_options::recursive);
  OggTone tone;
  tone.rate = 44100;
  tone.channels = 2;
  tone.seconds = 3.0;
  const std::vector<uint8_t> whole = EncodeOggTone(tone);
  const std::vector<size_t> pages = test_support::OggPageStarts(whole);
  ASSERT_GT(pages.size(), 4u);
  std::vector<uint8_t> lateStart = whole;
  lateStart[pages[2] + 60] ^= 0x5A;
  std::vector<uint8_t> noEnd = whole;
  const size_t last = pages.back();
  std::memset(noEnd.data() + last + 6, 0xFF, 8);
  test_support::SealOggPage(noEnd, last);
  WriteSoundFile(game / "assets" / "sounds" / "late_start.ogg", lateStart);
  WriteSoundFile(game / "assets" / "sounds" / "no_end.ogg", noEnd);
  WriteSoundFile(game / "assets" / "sounds" / "beep.wav", {'R', 'I', 'F', 'F'});
  std::ofstream(game / "assets" / "scripts" / "mainloop.lua")
      << "hadex.SetDisplay(640, 480, false)\n"
         "sound.PlayMusic('sounds/no_end.ogg', false, false)\n"
         "sound.PlaySFX('sounds/late_start.ogg', false)\n"
         "sound.PlaySFX('sounds/beep.wav', false)\n"
         "DoModal('scenes/hello.lua')\n";
  uint32_t started = 0, effectEnd = 0, musicEnd = 0;
  testing::internal::CaptureStderr();
  RunGame(game.string(), [&](TPlatform& platform) {
    VSoundManager* sound = VSoundManager::Get();
    const uint32_t now = platform.GetTime();
    if (sound == nullptr || now > 20000) return now < 20000;
    const bool effect = sound->IsSoundPlaying("sounds/late_start.ogg");
    const bool music = sound->IsSoundPlaying("sounds/no_end.ogg");
    if (started == 0) {
      if (effect && music) started = now;
      return true;
    }
    if (!effect && effectEnd == 0) effectEnd = now;
    if (!music && musicEnd == 0) musicEnd = now;
    return effectEnd == 0 || musicEnd == 0;
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_NE(started, 0u) << errors;
  // Seen playing from a frame a little after they started (the display
  // opens between): all but the first page of the effect's three seconds
  // plays, and the whole track.
  EXPECT_GE(effectEnd - started, 1000u);
  EXPECT_GE(musicEnd - started, 2000u);
  const std::string damaged = "sounds/late_start.ogg: OGG file is damaged: the first page of its "
                              "sound (at byte " +
                              std::to_string(pages[2]) +
                              ", after its headers) is damaged or missing; the sound skips it\n";
  EXPECT_EQ(CountOf(errors, damaged), 1u) << errors;
  EXPECT_EQ(CountOf(errors, "sounds/no_end.ogg: OGG file is damaged: its last page, at byte " +
                                std::to_string(last) + ", gives no position"),
            1u)
      << errors;
  EXPECT_EQ(CountOf(errors, "sounds/beep.wav: TSound::Get: No valid sound file found: no sound "
                            "reader takes a file of this extension"),
            1u)
      << errors;
  std::stringstream log;
  log << std::ifstream(mData / "user/logfile.txt").rdbuf();
  EXPECT_EQ(CountOf(log.str(), "TSound::Get: No valid sound file found: sounds/beep.wav\r\n"), 1u)
      << log.str();
  EXPECT_EQ(CountOf(log.str(), "beep.wav: TSound::Get"), 0u) << log.str();
}

// The sample plays its start tone from its own scripts, as an effect (the
// engine plays no sound of its own as a game starts).
TEST_F(RunningGameSoundTest, TheSamplePlaysItsStartToneFromItsScripts) {
  bool toneHeard = false;
  RunSample([&](TPlatform& platform) {
    VSoundManager* sound = VSoundManager::Get();
    if (sound == nullptr) return platform.GetTime() < 30000;
    toneHeard = toneHeard || sound->IsSoundPlaying("sounds/start.ogg");
    return !toneHeard && platform.GetTime() < 30000;
  });
  EXPECT_TRUE(toneHeard);
}

}  // namespace
