/*
 * Maps a device kind to a new backend object; of these, the SDL one alone takes the answer limit.
 */
#include "host/audio/factory/sound_device_factory.h"

#include "host/audio/memory/memory_sound_device.h"
#include "host/audio/none/no_sound_device.h"
#include "host/audio/sdl/sdl_sound_device.h"

namespace host::audio {

std::unique_ptr<SoundDevice> CreateSoundDevice(DeviceKind kind,
                                               std::chrono::milliseconds answerLimit) {
  switch (kind) {
    case DeviceKind::Sdl: return std::make_unique<SdlSoundDevice>(answerLimit);
    case DeviceKind::Memory: return std::make_unique<MemorySoundDevice>();
    case DeviceKind::None: break;
  }
  // None and values outside the enumerators end here, so the caller never gets null.
  return std::make_unique<NoSoundDevice>();
}

}  // namespace host::audio
