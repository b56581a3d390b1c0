#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_test_support.h"
#include "host/audio/factory/sound_device_factory.h"
#include "host/audio/sdl/sdl_sound_device.h"
#include "host/os/close_asked.h"
#include "support/refusing_thread_starter.h"
#include "support/scoped_env.h"
#include "support/silent_server.h"
#include "support/temp_folder.h"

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

// A sound server that takes the connection and never answers (a hung
// daemon) keeps SDL's driver waiting as it starts: Open gives up at its
// limit and names the driver, and the device goes at once, leaving its
// opening behind. Once the server is gone, that opening ends and closes
// what it made, and SDL's audio serves the next device. (A suite of its
// own: its process keeps the opening to the end.)
TEST(SdlSoundDeviceStallTest, ASoundServerThatNeverAnswersIsNamedAndLeftBehind) {
  test_support::TempFolder folder("sdl-stall");
  test_support::SilentServer server(folder / "pulse");
  ASSERT_TRUE(server.IsListening());
  std::optional<test_support::ScopedEnv> driver(std::in_place, "SDL_AUDIODRIVER", "pulseaudio");
  const test_support::ScopedEnv serverName("PULSE_SERVER", "unix:" + server.Path());
  auto device = std::make_unique<SdlSoundDevice>(std::chrono::milliseconds(300));
  EXPECT_EQ(device->Open(), Result::DSERR_NODRIVER);
  const std::string why = device->WhyNotOpen();
  if (why.find("pulseaudio") == std::string::npos)
    GTEST_SKIP() << "SDL has no PulseAudio driver here: " << why;
  EXPECT_EQ(why, "SDL's sound driver \"pulseaudio\" did not answer within 300 ms; the sound joins "
                 "the game if it answers later");
  std::string words;
  EXPECT_EQ(device->TakeLateAnswer(words), SoundDevice::LateAnswer::kNone);
  device.reset();  // does not wait for SDL

  server.Close();
  driver.emplace("SDL_AUDIODRIVER", "disk");
  const test_support::ScopedEnv file("SDL_DISKAUDIOFILE", folder / "out.raw");
  auto next = CreateSoundDevice(DeviceKind::Sdl);
  EXPECT_EQ(next->Open(), Result::DS_OK) << next->WhyNotOpen();
}

// An output that answers after Open gave up is taken once, and plays: the
// opening thread is held back until Open has given up.
TEST(SdlSoundDeviceTest, AnOutputThatAnswersLateIsTakenOnceAndPlays) {
  test_support::TempFolder folder("sdl-late");
  const test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const test_support::ScopedEnv file("SDL_DISKAUDIOFILE", folder / "out.raw");
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  SdlSoundDevice device(std::chrono::milliseconds(50), [opened](std::function<void()> body) {
    return std::thread([opened, body = std::move(body)] {
      opened.wait();
      body();
    });
  });
  EXPECT_EQ(device.Open(), Result::DSERR_NODRIVER);
  EXPECT_NE(device.WhyNotOpen().find("did not answer within 50 ms"), std::string::npos)
      << device.WhyNotOpen();
  gate->set_value();
  std::string words;
  SoundDevice::LateAnswer answer = SoundDevice::LateAnswer::kNone;
  for (int i = 0; i < 1000 && answer == SoundDevice::LateAnswer::kNone; ++i) {
    answer = device.TakeLateAnswer(words);
    if (answer == SoundDevice::LateAnswer::kNone)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(answer, SoundDevice::LateAnswer::kOpened) << words;
  EXPECT_EQ(words, "SDL's sound driver \"disk\"");
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.TakeLateAnswer(words), SoundDevice::LateAnswer::kNone) << "told once";
  std::unique_ptr<SoundBuffer> buffer;
  ASSERT_EQ(device.CreateBuffer(MakePcmFormat(22050, 2, 16), 4000, &buffer), Result::DS_OK);
  const auto samples = Constant16(1000, 2, 12345);
  Fill(*buffer, samples.data(), 4000);
  buffer->Play(PlayMode::Looping);
  bool heard = false;
  for (int i = 0; i < 500 && !heard; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heard = test_support::ReadWholeFile(folder / "out.raw").find("\x39\x30") != std::string::npos;
  }
  EXPECT_TRUE(heard) << "the buffer's samples reached the file";
}

// A system that refuses the opening thread leaves the device unopened at
// once, with the system's reason, and nothing to answer later.
TEST(SdlSoundDeviceTest, ARefusedOpeningThreadLeavesTheDeviceUnopenedAndSaysWhy) {
  SdlSoundDevice device(std::chrono::minutes(10), test_support::RefusingThreadStarter());
  EXPECT_EQ(device.Open(), Result::DSERR_NODRIVER);
  EXPECT_EQ(device.WhyNotOpen().rfind("the system refused the thread that opens SDL's sound: ", 0),
            0u)
      << device.WhyNotOpen();
  std::string words;
  EXPECT_EQ(device.TakeLateAnswer(words), SoundDevice::LateAnswer::kNone);
}

// A close asked for while Open waits for its thread ends the wait at once,
// whatever the limit, and the opening is left behind; a device opened once
// the close was asked starts no opening at all.
TEST(SdlSoundDeviceTest, ACloseRequestEndsTheWaitForTheDeviceAndStartsNoOpening) {
  test_support::TempFolder folder("sdl-cut");
  const test_support::ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  const test_support::ScopedEnv file("SDL_DISKAUDIOFILE", folder / "out.raw");
  struct Forget {
    ~Forget() { host::os::ForgetCloseAsked(); }
  } forget;
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  int started = 0;
  const host::os::ThreadStarter heldBack = [opened, &started](std::function<void()> body) {
    ++started;
    return std::thread([opened, body = std::move(body)] {
      opened.wait();
      body();
    });
  };
  auto device = std::make_unique<SdlSoundDevice>(std::chrono::minutes(10), heldBack);
  std::thread asker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host::os::NoteCloseAsked();
  });
  EXPECT_EQ(device->Open(), Result::DSERR_NODRIVER);
  asker.join();
  EXPECT_EQ(device->WhyNotOpen(), "SDL's sound had not answered when the game was asked to close");
  device.reset();  // leaves the opening behind
  gate->set_value();

  SdlSoundDevice later(std::chrono::minutes(10), heldBack);
  EXPECT_EQ(later.Open(), Result::DSERR_NODRIVER);
  EXPECT_EQ(later.WhyNotOpen(), "the game was asked to close before its sound opened");
  EXPECT_EQ(started, 1);
}

}  // namespace
}  // namespace host::audio
