/*
 * Picks a sound device, builds the manager over it and forwards the pump's two sound calls to that
 * manager. The static choosers read the environment and fall back to the usual value when it is
 * unset, empty or not understood. The constructor leaves the manager's Init to Start, which has to
 * be called separately.
 */
#include "core/app/platform_sound.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/app/environment_value.h"
#include "core/sound/sound_manager.h"
#include "host/audio/factory/sound_device_factory.h"

// The wait variable is read for the SDL device alone; other kinds get the fixed limit.
TPlatformSound::TPlatformSound(host::audio::DeviceKind kind)
    : mDevice(host::audio::CreateSoundDevice(kind, kind == host::audio::DeviceKind::Sdl
                                                       ? ChooseAnswerLimit()
                                                       : host::audio::kDeviceAnswerLimit)),
      mManager(std::make_shared<TSoundManager>(mDevice.get())) {}

// The manager was given a raw pointer to the device, so a copy of its shared pointer must not
// outlive this object.
TPlatformSound::~TPlatformSound() { mManager.reset(); }

host::audio::DeviceKind TPlatformSound::ChooseDevice(const char* windowBackendName) {
  const bool sdlWindows = windowBackendName != nullptr && std::strcmp(windowBackendName, "sdl") == 0;
  const host::audio::DeviceKind usual =
      sdlWindows ? host::audio::DeviceKind::Sdl : host::audio::DeviceKind::Memory;
  const char* named = std::getenv(kSoundDeviceVariable);
  if (named != nullptr && *named != '\0' && !host::audio::DeviceKindNamed(named))
    SayEnvironmentValueNotUnderstood(kSoundDeviceVariable, named, host::audio::kDeviceKindNames,
                                     usual == host::audio::DeviceKind::Sdl
                                         ? "the sound plays through SDL2 audio, as without it"
                                         : "the sound is mixed in memory, as without it");
  return host::audio::DeviceKindFromName(named, usual);
}

std::chrono::milliseconds TPlatformSound::ChooseAnswerLimit() {
  const char* named = std::getenv(kSoundWaitVariable);
  if (named == nullptr || *named == '\0') return host::audio::kDeviceAnswerLimit;
  char* end = nullptr;
  // strtoll reports overflow through errno and does not clear it on success, so an older error has
  // to be wiped first.
  errno = 0;
  const long long ms = std::strtoll(named, &end, 10);
  // Up to a day: a longer wait is no bound at all.
  constexpr long long kLongest = 24LL * 60 * 60 * 1000;
  // "250" leaves end at the closing zero and passes; "250ms" stops at the m and is refused, as are
  // "0" and "86400001".
  if (end == named || *end != '\0' || errno != 0 || ms < 1 || ms > kLongest) {
    SayEnvironmentValueNotUnderstood(kSoundWaitVariable, named,
                                     "a whole number of milliseconds from 1 to 86400000",
                                     "the start waits 2 s for the sound device, as without it");
    return host::audio::kDeviceAnswerLimit;
  }
  return std::chrono::milliseconds(ms);
}

bool TPlatformSound::Start() { return mManager->Init(); }

void TPlatformSound::SetSoundEnabled(bool enabled) { mManager->SetSoundEnabled(enabled); }

void TPlatformSound::DispatchNotifications() { mManager->DispatchNotifications(); }
