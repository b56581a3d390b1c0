#pragma once

#include <memory>

#include "host/audio/sound_device.h"

namespace host::audio {

// A device of the given kind, not yet open. The one place that knows every
// backend: linking it brings SDL2 audio in.
std::unique_ptr<SoundDevice> CreateSoundDevice(DeviceKind kind);

}  // namespace host::audio
