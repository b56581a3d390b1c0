#pragma once

#include "host/audio/sound_device.h"

namespace host::audio {

// A device with no output: opening fails with DSERR_NODRIVER, so the
// engine runs silent and keeps its sound timing by its own clocks.
class NoSoundDevice : public SoundDevice {
 public:
  DeviceKind Kind() const override { return DeviceKind::None; }

 protected:
  Result OpenOutput(std::string& whyNot) override {
    whyNot = "the sound device \"none\" has no output";
    return Result::DSERR_NODRIVER;
  }
};

}  // namespace host::audio
