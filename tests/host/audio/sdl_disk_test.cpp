#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

}  // namespace
}  // namespace host::audio
