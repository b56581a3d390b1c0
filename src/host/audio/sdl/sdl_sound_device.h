#pragma once

#include <cstdint>

#include "host/audio/sound_device.h"

namespace host::audio {

// A device that feeds SDL2's audio callback from the mixer, asking SDL for
// 44100 Hz 16-bit stereo (SDL converts if the hardware wants otherwise).
// Works with every SDL audio driver, "dummy" and "disk" included, which
// SDL_AUDIODRIVER selects.
class SdlSoundDevice : public SoundDevice {
 public:
  SdlSoundDevice() = default;
  // Closes the SDL device (the callback has returned when this ends).
  ~SdlSoundDevice() override;
  DeviceKind Kind() const override { return DeviceKind::Sdl; }

 protected:
  // DSERR_NODRIVER when SDL's audio cannot start or no device opens, with
  // SDL's reason and the first word of the system's sound library.
  Result OpenOutput(std::string& whyNot) override;

 private:
  static void Callback(void* self, std::uint8_t* stream, int length);

  std::uint32_t mDeviceId = 0;
  bool mSubsystemStarted = false;
};

}  // namespace host::audio
