#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../platform/files/file_layer_fixture.h"
#include "core/platform/assets/asset_manager.h"
#include "core/platform/tasks/platform_time.h"
#include "core/sound/ogg_data_source.h"
#include "core/sound/sound.h"
#include "core/sound/sound_manager.h"
#include "host/audio/factory/sound_device_factory.h"
#include "host/audio/memory/memory_sound_device.h"
#include "ogg_tone.h"

// Counts the ends it is told of, and what was true at that moment.
class CountingCallBack : public TSoundCallBack {
 public:
  void OnSoundEnd(const std::shared_ptr<TSoundInstance>& instance,
                  const std::shared_ptr<TSound>& following) override {
    ++ends;
    endTime = GetPlatformTime();
    if (onEnd) {
      onEnd();
    }
  }
  int ends = 0;
  uint32_t endTime = 0;
  std::function<void()> onEnd;
};

// A sound manager over a memory device whose clock the test steps by hand,
// with the platform time moving in step. Service passes and notification
// passes run in each step, as the service thread and the main loop would.
// Sound files are written into the test's folder.
class SoundTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    SetPlatformTimeSource([this] { return mNow; });
    TAssetManager::SetInstance(&mAssets);
    RegisterOggDataSource();
  }

  void TearDown() override {
    mManager.reset();
    mDevice.reset();
    TAssetManager::SetInstance(nullptr);
    SetPlatformTimeSource({});
    FileLayerTest::TearDown();
  }

  // A manager stepped by hand over a memory device (or over no device).
  void StartManager(bool withDevice = true) {
    if (withDevice) {
      mDevice = std::make_unique<host::audio::MemorySoundDevice>();
    } else {
      mDevice = host::audio::CreateSoundDevice(host::audio::DeviceKind::None);
    }
    mManager = std::make_shared<TSoundManager>(mDevice.get(), TSoundServiceMode::Manual);
    mReady = mManager->Init();
  }

  host::audio::MemorySoundDevice* Memory() {
    return dynamic_cast<host::audio::MemorySoundDevice*>(mDevice.get());
  }

  // Moves time on by `ms` in 50 ms service steps.
  void Step(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 50) {
      mNow += 50;
      if (auto* memory = Memory()) {
        memory->Advance(50);
      }
      mManager->ServiceStreams(true);
      mManager->DispatchNotifications();
    }
  }

  // Steps until the callback has been told of an end, at most `limitMs`.
  void StepUntilEnd(const CountingCallBack& callback, uint32_t limitMs) {
    for (uint32_t t = 0; t < limitMs && callback.ends == 0; t += 50) {
      Step(50);
    }
  }

  // Writes a game data file (under "assets", indexed again).
  void PutAsset(const std::string& name, const std::vector<uint8_t>& bytes) {
    Put("assets/" + name, std::string(bytes.begin(), bytes.end()));
    IndexAssetFolder("assets", "");
  }

  // Writes an Ogg tone as a game data file; returns its bytes.
  std::vector<uint8_t> PutTone(const std::string& name, uint32_t rate, uint32_t channels, double seconds) {
    OggTone tone;
    tone.rate = rate;
    tone.channels = channels;
    tone.seconds = seconds;
    std::vector<uint8_t> bytes = EncodeOggTone(tone);
    PutAsset(name, bytes);
    return bytes;
  }

  // The 16-bit PCM the decoder gives for the bytes.
  static std::vector<int16_t> Decode(std::vector<uint8_t> bytes) {
    TOggDataSource source(nullptr);
    EXPECT_TRUE(source.OpenMemory(std::move(bytes)));
    std::vector<int16_t> pcm(source.GetSize() / 2);
    const uint32_t got = source.Read(pcm.data(), 0, static_cast<uint32_t>(pcm.size() * 2));
    pcm.resize(got / 2);
    return pcm;
  }

  // Number of log lines containing `text`.
  int LogLinesWith(const std::string& text) const {
    const std::string log = LogText();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

  uint32_t mNow = 100000;
  TAssetManager mAssets;
  std::unique_ptr<host::audio::SoundDevice> mDevice;
  std::shared_ptr<TSoundManager> mManager;
  bool mReady = false;
};
