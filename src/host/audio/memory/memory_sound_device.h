#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "host/audio/sound_device.h"

namespace host::audio {

// A device whose output is kept in memory and advances only when a test
// moves its clock: Advance mixes the frames that the time covers and keeps
// them, readable as interleaved 16-bit stereo at 44100 Hz.
class MemorySoundDevice : public SoundDevice {
 public:
  DeviceKind Kind() const override { return DeviceKind::Memory; }

  // Mixes the output for `milliseconds` of time (fractions of a frame carry
  // over to the next call) and keeps it. Nothing is mixed before Open.
  void Advance(std::uint32_t milliseconds);
  // Mixes exactly `frames` output frames and keeps them.
  void RenderFrames(std::size_t frames);
  // The output kept so far (interleaved stereo samples), handed over and
  // forgotten.
  std::vector<std::int16_t> TakeMixedSamples();
  // Output frames mixed since the device was made.
  std::uint64_t FramesMixed() const;

 protected:
  Result OpenOutput(std::string&) override { return Result::DS_OK; }

 private:
  mutable std::mutex mMutex;
  std::vector<std::int16_t> mMixed;
  std::uint64_t mFramesMixed = 0;
  std::uint32_t mCarry = 0;  // leftover of milliseconds × rate, in 1/1000 frames
};

}  // namespace host::audio
