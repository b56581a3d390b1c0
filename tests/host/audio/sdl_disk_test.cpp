#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "host/audio/factory/sound_device_factory.h"
#include "host/audio/sdl/sdl_sound_device.h"

namespace host::audio {
namespace {

using testing::Constant16;
using testing::Fill;

// SDL's "disk" driver writes what the device plays to a file: the mixer's
// output must arrive there unchanged.
TEST(SdlSoundDeviceTest, DiskDriverWritesTheMix) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sdl-disk-" + std::to_string(::getpid()) + ".raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  {
    auto device = CreateSoundDevice(DeviceKind::Sdl);
    ASSERT_EQ(device->Kind(), DeviceKind::Sdl);
    ASSERT_EQ(device->Open(), Result::DS_OK);
    std::unique_ptr<SoundBuffer> buffer;
    ASSERT_EQ(device->CreateBuffer(MakePcmFormat(22050, 2, 16), 4000, &buffer), Result::DS_OK);
    const auto samples = Constant16(1000, 2, 12345);
    Fill(*buffer, samples.data(), 4000);
    buffer->Play(PlayMode::Looping);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    buffer.reset();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_GE(bytes.size(), 4096u) << "at least one block was written";
  std::size_t matching = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, &bytes[i], 2);
    matching += sample == 12345;
  }
  EXPECT_GE(matching, 2048u) << "the buffer's samples reached the file";
}

// A device that ALSA cannot open (as on a machine without a sound card)
// fails with SDL's reason and ALSA's first word, and none of ALSA's own lines
// reaches standard error.
TEST(SdlSoundDeviceTest, AnAlsaDeviceThatCannotOpenSaysWhyAndKeepsTheTerminalClean) {
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "no_such_sound_device", 1);
  Result result = Result::DS_OK;
  std::string why;
  ::testing::internal::CaptureStderr();
  {
    auto device = CreateSoundDevice(DeviceKind::Sdl);
    result = device->Open();
    why = device->WhyNotOpen();
  }
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("AUDIODEV");
  if (why.find("ALSA") == std::string::npos) GTEST_SKIP() << "SDL has no ALSA driver here: " << why;
  EXPECT_EQ(result, Result::DSERR_NODRIVER);
  EXPECT_NE(why.find("Couldn't open audio device"), std::string::npos) << why;
  EXPECT_NE(why.find("ALSA lib: Unknown PCM no_such_sound_device"), std::string::npos) << why;
  EXPECT_EQ(terminal, "");
}

}  // namespace
}  // namespace host::audio
