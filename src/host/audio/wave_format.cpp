/*
 * Fills in and checks the derived fields of PCM formats, so that frame size and byte rate agree
 * with the rate, channels and sample width.
 */
#include "host/audio/wave_format.h"

namespace host::audio {

WaveFormat MakePcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
  WaveFormat format;
  format.channels = channels;
  format.samplesPerSecond = rate;
  format.bitsPerSample = bits;
  format.blockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
  format.bytesPerSecond = format.blockAlign * rate;
  return format;
}

bool IsPlayableFormat(const WaveFormat& format) {
  if (format.channels != 1 && format.channels != 2) {
    return false;
  }
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
    return false;
  }
  if (format.samplesPerSecond < kMinSampleRate || format.samplesPerSecond > kMaxSampleRate) {
    return false;
  }
  // 16-bit stereo at 44100 Hz passes only with 4 bytes per frame and 176400 bytes per second.
  return format.blockAlign == format.channels * (format.bitsPerSample / 8) &&
         format.bytesPerSecond == format.blockAlign * format.samplesPerSecond;
}

}  // namespace host::audio
