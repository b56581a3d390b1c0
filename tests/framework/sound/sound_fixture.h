#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../core/state_fixture.h"
#include "core/platform/assets/asset_manager.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "framework/core/engine_assets/engine_asset_loaders.h"
#include "framework/sound/sound.h"
#include "framework/sound/sound_assembly.h"
#include "framework/sound/sound_callback.h"
#include "framework/sound/sound_manager.h"
#include "host/audio/memory/memory_sound_device.h"
#include "ogg_tone.h"

// A platform whose volume calls reach the engine's sound manager, as the
// game's does.
class SoundPlatform : public StatePlatform {
 public:
  using StatePlatform::StatePlatform;
  void SetSoundGroupVolume(int32_t group, float level) override {
    StatePlatform::SetSoundGroupVolume(group, level);
    if (engine) engine->SetGroupVolume(group, level);
  }
  void SetMasterVolume(float level) override {
    StatePlatform::SetMasterVolume(level);
    if (engine) engine->SetMasterVolume(level);
  }
  std::shared_ptr<TSoundManager> engine;
};

// The core object with its sound manager over an engine sound manager on a
// memory device, stepped by hand: each step moves the platform time and the
// device, runs a service pass and a notification pass as the service
// thread and the main loop would, then the task list (the sound tick and
// the fades). A player exists, so the levels are kept in the preferences;
// Restart is a new run of the game over the same preferences.
class SoundManagerTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetDataFolders((mRoot + "/user").c_str(), (mRoot + "/common").c_str(), "");
    std::filesystem::create_directories(mRoot + "/user");
    TAssetManager::SetInstance(&mAssets);
    RegisterOggDataSource();
    mDevice = std::make_unique<host::audio::MemorySoundDevice>();
    mEngine = std::make_shared<TSoundManager>(mDevice.get(), TSoundServiceMode::Manual);
    ASSERT_TRUE(mEngine->Init());
    platform.engine = mEngine;
    Start();
  }
  void TearDown() override {
    Stop();
    platform.engine.reset();
    mEngine.reset();
    mDevice.reset();
    TAssetManager::SetInstance(nullptr);
    SetDataFolders("", "", "");
    FrameworkTest::TearDown();
  }

  // Makes the core (with the sound manager over `engine`, which may be
  // empty) and its loaders, and a player when there is none.
  void Start(const std::shared_ptr<TSoundManager>& engine) {
    mLoaders = std::make_unique<VEngineAssetLoaders>(nullptr, engine);
    HadexSingletonMakers makers;
    AssembleSound(makers, engine);
    hadex = std::make_unique<Hadex>(platform, scenes, &strings, std::move(makers));
    hadex->SetAssetLoaders(mLoaders.get());
    if (mCreatePlayer && State().GetNumUsers() == 0) State().CreateNewUser("player");
  }
  void Start() { Start(mEngine); }
  void Stop() {
    hadex.reset();
    scenes.script.reset();
    mTasks.Clear();
    mLoaders.reset();
  }
  void Restart() {
    Stop();
    Start();
  }

  RState& State() const { return *hadex->GetState(); }
  VSoundManager& Sound() const { return *VSoundManager::Get(); }
  lua_State* L() const { return hadex->GetMainState(); }
  std::string Eval(const std::string& expression) {
    const std::string error = Run(L(), "gResult = tostring(" + expression + ")");
    return error.empty() ? Global(L(), "gResult") : "error: " + error;
  }

  // Moves time on by `ms` in steps of at most `chunk` ms.
  void Play(uint32_t ms, uint32_t chunk = 16) {
    for (uint32_t done = 0; done < ms;) {
      const uint32_t step = std::min(chunk, ms - done);
      done += step;
      mNow += step;
      mDevice->Advance(step);
      mEngine->ServiceStreams(true);
      mEngine->DispatchNotifications();
      mTasks.Run(TTaskPass::kOrdinary);
    }
  }

  // Writes an Ogg tone as a game data file.
  void PutTone(const std::string& name, double seconds, double hz = 440.0) {
    OggTone tone;
    tone.rate = 22050;
    tone.channels = 1;
    tone.seconds = seconds;
    tone.hz = hz;
    const std::vector<uint8_t> bytes = EncodeOggTone(tone);
    Put("assets/" + name, std::string(bytes.begin(), bytes.end()));
  }

  // The attenuation a listed sound's playback has now.
  static std::optional<int32_t> Attenuation(const std::shared_ptr<VSound>& sound) {
    return sound && sound->GetInstance() ? sound->GetInstance()->GetAttenuation() : std::nullopt;
  }
  static std::optional<int32_t> At(float level) { return TSoundStream::AttenuationFor(level); }

  // The asset names of the playing list, in order.
  std::vector<std::string> PlayingNames() const {
    std::vector<std::string> names;
    for (const auto& sound : Sound().GetPlaying())
      names.push_back(sound->GetAsset() ? sound->GetAsset()->GetName().CStr() : "");
    return names;
  }
  std::string MusicName() const {
    const auto& music = Sound().GetMusic();
    return music && music->GetAsset() ? music->GetAsset()->GetName().CStr() : "";
  }

  int LogLinesWith(const std::string& text) const {
    const std::string log = LogText();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  bool mCreatePlayer = true;
  TAssetManager mAssets;
  std::unique_ptr<host::audio::MemorySoundDevice> mDevice;
  std::shared_ptr<TSoundManager> mEngine;
  std::unique_ptr<VEngineAssetLoaders> mLoaders;
  SoundPlatform platform{mTasks};
  RecordingSceneManager scenes{mTasks};
  FixedStrings strings;
  std::unique_ptr<Hadex> hadex;
};
