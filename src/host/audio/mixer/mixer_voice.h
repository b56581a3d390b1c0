#pragma once

#include <cstdint>
#include <vector>

#include "host/audio/wave_format.h"

namespace host::audio {

// Gain 1.0 in the mixer's fixed-point gains.
inline constexpr std::int32_t kUnityGain = 1 << 15;

// The mixer's view of one secondary buffer: its samples and where it plays.
// Every field is guarded by the mixer's lock.
struct MixerVoice {
  WaveFormat format;
  // The buffer's bytes, kept in 16-bit cells so 16-bit samples are read as
  // what they are; byteCount of them are used.
  std::vector<std::int16_t> cells;
  std::uint32_t byteCount = 0;
  std::uint32_t frames = 0;
  // Play position in frames, 32.32 fixed point, and the step per output frame.
  std::uint64_t phase = 0;
  std::uint64_t step = 0;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  std::int32_t attenuation = 0;        // hundredths of a decibel, 0 to -10000
  std::int32_t gain = kUnityGain;      // the attenuation as a Q15 factor
};

inline std::uint8_t* VoiceBytes(MixerVoice& voice) {
  return reinterpret_cast<std::uint8_t*>(voice.cells.data());
}

// The Q15 factor of an attenuation in hundredths of a decibel:
// 10^(attenuation / 2000); -10000 and below are silence, 0 and above unity.
std::int32_t GainFromAttenuation(std::int32_t hundredthsOfDb);

// Mixes `frames` output frames of the voice (44100 Hz stereo) into the
// interleaved accumulator and advances its position. A voice that plays
// once stops at its end with its position back at 0; a looping one wraps.
void MixVoiceInto(MixerVoice& voice, std::int32_t* accumulator, std::size_t frames);

}  // namespace host::audio
