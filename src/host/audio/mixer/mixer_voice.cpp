#include "host/audio/mixer/mixer_voice.h"

#include <algorithm>
#include <cmath>

namespace host::audio {

namespace {

// One sample of channel `c` of frame `i`, as a signed 16-bit value.
template <typename Sample>
inline std::int32_t SampleAt(const Sample* s, std::size_t index) {
  if constexpr (sizeof(Sample) == 1) {
    return (static_cast<std::int32_t>(s[index]) - 128) << 8;
  } else {
    return s[index];
  }
}

// Interpolates between the frames at `index` and `index + 1`.
// `frac` is the position between them in 16 bits.
template <typename Sample, int Channels>
inline void Interpolate(const Sample* s, std::size_t index, std::size_t next, std::int32_t frac,
                        std::int32_t& left, std::int32_t& right) {
  const std::int32_t l0 = SampleAt(s, index * Channels);
  const std::int32_t l1 = SampleAt(s, next * Channels);
  left = l0 + (((l1 - l0) * frac) >> 16);
  if constexpr (Channels == 2) {
    const std::int32_t r0 = SampleAt(s, index * Channels + 1);
    const std::int32_t r1 = SampleAt(s, next * Channels + 1);
    right = r0 + (((r1 - r0) * frac) >> 16);
  } else {
    right = left;
  }
}

// Mixes `count` frames during which frame index + 1 stays inside the buffer.
template <typename Sample, int Channels>
void MixRun(const Sample* s, std::uint64_t phase, std::uint64_t step, std::size_t count,
            std::int32_t gain, std::int32_t* acc) {
  if (step == (std::uint64_t{1} << 32) && (phase & 0xFFFFFFFFu) == 0) {
    // Same rate, on a frame boundary: no interpolation.
    const std::size_t first = static_cast<std::size_t>(phase >> 32);
    for (std::size_t k = 0; k < count; ++k) {
      const std::int32_t l = SampleAt(s, (first + k) * Channels);
      const std::int32_t r = Channels == 2 ? SampleAt(s, (first + k) * Channels + 1) : l;
      acc[2 * k] += (l * gain) >> 15;
      acc[2 * k + 1] += (r * gain) >> 15;
    }
    return;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = static_cast<std::size_t>(phase >> 32);
    const std::int32_t frac = static_cast<std::int32_t>((phase >> 16) & 0xFFFF);
    std::int32_t l;
    std::int32_t r;
    Interpolate<Sample, Channels>(s, index, index + 1, frac, l, r);
    acc[2 * k] += (l * gain) >> 15;
    acc[2 * k + 1] += (r * gain) >> 15;
    phase += step;
  }
}

template <typename Sample, int Channels>
void MixVoice(MixerVoice& voice, std::int32_t* acc, std::size_t frames) {
  const Sample* s;
  if constexpr (sizeof(Sample) == 1) {
    s = VoiceBytes(voice);
  } else {
    s = voice.cells.data();
  }
  const std::uint64_t end = std::uint64_t{voice.frames} << 32;
  while (frames > 0 && voice.playing) {
    if (voice.phase >= end) {
      if (!voice.looping) {
        voice.playing = false;
        voice.phase = 0;
        return;
      }
      voice.phase %= end;
      continue;
    }
    const std::size_t index = static_cast<std::size_t>(voice.phase >> 32);
    if (index + 1 < voice.frames) {
      const std::uint64_t limit = std::uint64_t{voice.frames - 1} << 32;
      const std::uint64_t reachable = (limit - voice.phase + voice.step - 1) / voice.step;
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(reachable, frames));
      if (voice.gain != 0) {
        MixRun<Sample, Channels>(s, voice.phase, voice.step, count, voice.gain, acc);
      }
      voice.phase += count * voice.step;
      acc += 2 * count;
      frames -= count;
    } else {
      // The last frame: a looping buffer leans towards its first frame.
      const std::size_t next = voice.looping ? 0 : index;
      std::int32_t l;
      std::int32_t r;
      const std::int32_t frac = static_cast<std::int32_t>((voice.phase >> 16) & 0xFFFF);
      Interpolate<Sample, Channels>(s, index, next, frac, l, r);
      acc[0] += (l * voice.gain) >> 15;
      acc[1] += (r * voice.gain) >> 15;
      voice.phase += voice.step;
      acc += 2;
      frames -= 1;
    }
  }
}

}  // namespace

std::int32_t GainFromAttenuation(std::int32_t hundredthsOfDb) {
  if (hundredthsOfDb <= -10000) {
    return 0;
  }
  if (hundredthsOfDb >= 0) {
    return kUnityGain;
  }
  return static_cast<std::int32_t>(std::lround(std::pow(10.0, hundredthsOfDb / 2000.0) * kUnityGain));
}

void MixVoiceInto(MixerVoice& voice, std::int32_t* accumulator, std::size_t frames) {
  if (voice.frames == 0 || voice.step == 0) {
    voice.playing = false;
    return;
  }
  const bool wide = voice.format.bitsPerSample == 16;
  const bool stereo = voice.format.channels == 2;
  if (wide && stereo) {
    MixVoice<std::int16_t, 2>(voice, accumulator, frames);
  } else if (wide) {
    MixVoice<std::int16_t, 1>(voice, accumulator, frames);
  } else if (stereo) {
    MixVoice<std::uint8_t, 2>(voice, accumulator, frames);
  } else {
    MixVoice<std::uint8_t, 1>(voice, accumulator, frames);
  }
}

}  // namespace host::audio
