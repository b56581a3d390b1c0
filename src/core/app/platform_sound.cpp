#include "core/app/platform_sound.h"

#include <cstdlib>
#include <cstring>

#include "core/sound/sound_manager.h"
#include "host/audio/factory/sound_device_factory.h"

TPlatformSound::TPlatformSound(host::audio::DeviceKind kind)
    : mDevice(host::audio::CreateSoundDevice(kind)), mManager(std::make_shared<TSoundManager>(mDevice.get())) {}

TPlatformSound::~TPlatformSound() { mManager.reset(); }

host::audio::DeviceKind TPlatformSound::ChooseDevice(const char* windowBackendName) {
  const bool sdlWindows = windowBackendName != nullptr && std::strcmp(windowBackendName, "sdl") == 0;
  return host::audio::DeviceKindFromName(std::getenv(kSoundDeviceVariable),
                                         sdlWindows ? host::audio::DeviceKind::Sdl : host::audio::DeviceKind::Memory);
}

bool TPlatformSound::Start() { return mManager->Init(); }

void TPlatformSound::SetSoundEnabled(bool enabled) { mManager->SetSoundEnabled(enabled); }

void TPlatformSound::DispatchNotifications() { mManager->DispatchNotifications(); }
