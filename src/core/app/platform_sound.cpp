#include "core/app/platform_sound.h"

#include <cstdlib>
#include <cstring>

#include "core/app/environment_value.h"
#include "core/sound/sound_manager.h"
#include "host/audio/factory/sound_device_factory.h"

TPlatformSound::TPlatformSound(host::audio::DeviceKind kind)
    : mDevice(host::audio::CreateSoundDevice(kind)), mManager(std::make_shared<TSoundManager>(mDevice.get())) {}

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

bool TPlatformSound::Start() { return mManager->Init(); }

void TPlatformSound::SetSoundEnabled(bool enabled) { mManager->SetSoundEnabled(enabled); }

void TPlatformSound::DispatchNotifications() { mManager->DispatchNotifications(); }
