#pragma once

#include <chrono>
#include <memory>

#include "host/audio/sound_device.h"

namespace host::audio {

// A device of the given kind, not yet open. The one place that knows every
// backend: linking it brings SDL2 audio in. `answerLimit` bounds the wait
// for a device that opens on a server or driver that may not answer.
std::unique_ptr<SoundDevice> CreateSoundDevice(
    DeviceKind kind, std::chrono::milliseconds answerLimit = kDeviceAnswerLimit);

}  // namespace host::audio
