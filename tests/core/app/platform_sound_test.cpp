// The sound device a run takes: the window backend's, or the one the
// environment names; a name that is none is said, not passed over silently.
#include "core/app/platform_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/platform/log/log.h"
#include "support/scoped_env.h"

namespace {

using host::audio::DeviceKind;

// Each row sets the variable, asks ChooseDevice, and compares both the answer and the exact text
// on standard error. Names match by case: "memory" overrides the "sdl" backend, while "Memory" is
// refused and the answer stays Sdl.
TEST(PlatformSound, TheEnvironmentNamesTheDeviceAndAMisspeltNameIsSaid) {
  const struct {
    const char* value;
    const char* windowBackend;
    DeviceKind device;
    const char* said;
  } cases[] = {
      {nullptr, "sdl", DeviceKind::Sdl, ""},
      {nullptr, "memory", DeviceKind::Memory, ""},
      {"none", "sdl", DeviceKind::None, ""},
      {"memory", "sdl", DeviceKind::Memory, ""},
      {"Memory", "sdl", DeviceKind::Sdl,
       "ENGINE_SOUND_DEVICE=\"Memory\" is not understood (it takes sdl, memory or none): the sound "
       "plays through SDL2 audio, as without it\n"},
      {"nul", "memory", DeviceKind::Memory,
       "ENGINE_SOUND_DEVICE=\"nul\" is not understood (it takes sdl, memory or none): the sound "
       "is mixed in memory, as without it\n"},
      {"", "memory", DeviceKind::Memory, ""},  // set empty: as unset
  };
  for (const auto& c : cases) {
    test_support::ScopedEnv device(kSoundDeviceVariable, c.value);
    testing::internal::CaptureStderr();
    // A fatal ASSERT here would return with the capture still running, and gtest allows only one
    // capture of standard error at a time. A null value is printed as (null).
    EXPECT_EQ(TPlatformSound::ChooseDevice(c.windowBackend), c.device) << c.value;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  SetLogFile(nullptr);  // what waits for a log is not left to another test
}

TEST(PlatformSound, TheEnvironmentSetsTheWaitForTheDeviceAndAValueThatIsNoneIsSaid) {
  using std::chrono::milliseconds;
  // The tail shared by every refused row; its 2 s has to agree with the milliseconds(2000) those
  // rows expect.
  const std::string passedOver =
      "is not understood (it takes a whole number of milliseconds from 1 to 86400000): the start "
      "waits 2 s for the sound device, as without it\n";
  // 1 is the lowest value taken; 0 and 86400001 lie just outside the range. 99999999999999999999
  // does not fit in 64 bits and "2s" has a letter after its digit, so both fall back to 2000 ms.
  const struct {
    const char* value;
    milliseconds wait;
    bool said;
  } cases[] = {
      {nullptr, milliseconds(2000), false},   {"", milliseconds(2000), false},
      {"60000", milliseconds(60000), false},  {"1", milliseconds(1), false},
      {"0", milliseconds(2000), true},        {"-5", milliseconds(2000), true},
      {"2s", milliseconds(2000), true},       {"99999999999999999999", milliseconds(2000), true},
      {"86400001", milliseconds(2000), true},
  };
  for (const auto& c : cases) {
    test_support::ScopedEnv wait(kSoundWaitVariable, c.value);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TPlatformSound::ChooseAnswerLimit(), c.wait) << c.value;
    const std::string said = testing::internal::GetCapturedStderr();
    // Only the chosen branch is evaluated, which keeps the null row away from std::string's
    // constructor; a row with a null value must therefore have said false.
    EXPECT_EQ(said, c.said ? "ENGINE_SOUND_WAIT=\"" + std::string(c.value) + "\" " + passedOver
                           : std::string())
        << c.value;
  }
  SetLogFile(nullptr);
}

}  // namespace
