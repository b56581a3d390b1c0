#pragma once

#include <cstdint>

namespace host::audio {

// Linear PCM as a buffer stores it: interleaved frames of one sample per
// channel, 8-bit samples unsigned (128 is silence), 16-bit samples signed
// little-endian.
struct WaveFormat {
  std::uint16_t channels = 2;
  std::uint32_t samplesPerSecond = 44100;
  std::uint16_t bitsPerSample = 16;
  std::uint16_t blockAlign = 4;         // bytes per frame
  std::uint32_t bytesPerSecond = 176400;
};

// Rates a secondary buffer may play at, in frames per second.
inline constexpr std::uint32_t kMinSampleRate = 100;
inline constexpr std::uint32_t kMaxSampleRate = 200000;
// Sizes a secondary buffer may have, in bytes.
inline constexpr std::uint32_t kMinBufferBytes = 4;
inline constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;

// What the mixer produces and every backend plays: 44100 Hz, 16-bit stereo.
inline constexpr std::uint32_t kOutputRate = 44100;
inline constexpr std::uint32_t kOutputChannels = 2;

// A format of the given shape with its derived fields filled in.
WaveFormat MakePcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits);

// True when the format is one the mixer plays: 1 or 2 channels, 8 or 16
// bits, a rate in [kMinSampleRate, kMaxSampleRate], and derived fields that
// agree with those.
bool IsPlayableFormat(const WaveFormat& format);

}  // namespace host::audio
