#include "host/audio/mixer/mixer_voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The two Q14 interpolation weights of a position, the gain folded in,
// packed as (w0 low, w1 high) 16-bit halves.
inline std::int32_t Weights(std::uint64_t phase, std::int32_t gain14) {
  const std::int32_t w1 = static_cast<std::int32_t>((((phase >> 16) & 0xFFFF) * gain14) >> 16);
  const std::int32_t w0 = gain14 - w1;
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(w1) << 16) | static_cast<std::uint32_t>(w0));
}

#if defined(__SSE2__)
// Frames `index` and `index + 1` as signed 16-bit samples in the low lanes:
// (l0 r0 l1 r1) for stereo, (s0 s1) for mono. 8-bit samples become
// (b - 128) << 8 by moving them to the high byte and flipping the sign bit.
template <typename Sample, int Channels>
inline __m128i LoadFramePair(const Sample* s, std::size_t index) {
  constexpr std::size_t bytes = 2 * Channels * sizeof(Sample);
  const Sample* at = s + index * Channels;
  if constexpr (bytes == 8) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
  } else if constexpr (bytes == 4) {
    std::int32_t v;
    std::memcpy(&v, at, sizeof(v));
    const __m128i raw = _mm_cvtsi32_si128(v);
    if constexpr (sizeof(Sample) == 2) {
      return raw;
    } else {
      return _mm_xor_si128(_mm_unpacklo_epi8(_mm_setzero_si128(), raw), _mm_set1_epi16(-32768));
    }
  } else {
    std::uint16_t v;
    std::memcpy(&v, at, sizeof(v));
    const __m128i raw = _mm_cvtsi32_si128(v);
    return _mm_xor_si128(_mm_unpacklo_epi8(_mm_setzero_si128(), raw), _mm_set1_epi16(-32768));
  }
}
#endif

// Mixes `count` frames during which frame index + 1 stays inside the buffer.
// The gain is folded into the two interpolation weights (Q14 each, summing
// to the gain), so each channel costs two multiplies.
template <typename Sample, int Channels>
void MixRun(const Sample* s, std::uint64_t phase, std::uint64_t step, std::size_t count,
            std::int32_t gain, std::int32_t* acc) {
  const std::int32_t gain14 = gain >> 1;
  if (step == (std::uint64_t{1} << 32) && (phase & 0xFFFFFFFFu) == 0) {
    // Same rate, on a frame boundary: no interpolation.
    const std::size_t first = static_cast<std::size_t>(phase >> 32);
    for (std::size_t k = 0; k < count; ++k) {
      const std::int32_t l = SampleAt(s, (first + k) * Channels);
      const std::int32_t r = Channels == 2 ? SampleAt(s, (first + k) * Channels + 1) : l;
      acc[2 * k] += (l * gain14) >> 14;
      acc[2 * k + 1] += (r * gain14) >> 14;
    }
    return;
  }
#if defined(__SSE2__)
  {
    // pmaddwd applies both weights of a channel at once: each frame pair is
    // arranged as (a0, a1) per channel and the weights as (w0, w1). Two
    // output frames go through per step.
    std::size_t k = 0;
    for (; k + 2 <= count; k += 2) {
      const std::size_t i0 = static_cast<std::size_t>(phase >> 32);
      const std::int32_t p0 = Weights(phase, gain14);
      phase += step;
      const std::size_t i1 = static_cast<std::size_t>(phase >> 32);
      const std::int32_t p1 = Weights(phase, gain14);
      phase += step;
      __m128i pairs;
      const __m128i weights = _mm_set_epi32(p1, p1, p0, p0);
      const __m128i a = LoadFramePair<Sample, Channels>(s, i0);
      const __m128i b = LoadFramePair<Sample, Channels>(s, i1);
      if constexpr (Channels == 2) {
        pairs = _mm_shufflelo_epi16(_mm_shufflehi_epi16(_mm_unpacklo_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0)),
                                    _MM_SHUFFLE(3, 1, 2, 0));  // l0 l1 r0 r1 | l0' l1' r0' r1'
      } else {
        pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, a), _mm_unpacklo_epi32(b, b));  // s0 s1 s0 s1 | ...
      }
      const __m128i mixed = _mm_srai_epi32(_mm_madd_epi16(pairs, weights), 14);
      __m128i* target = reinterpret_cast<__m128i*>(acc + 2 * k);
      _mm_storeu_si128(target, _mm_add_epi32(_mm_loadu_si128(target), mixed));
    }
    if (k < count) {
      const std::size_t index = static_cast<std::size_t>(phase >> 32);
      const std::int32_t p = Weights(phase, gain14);
      const std::int32_t w0 = static_cast<std::int16_t>(p & 0xFFFF);
      const std::int32_t w1 = p >> 16;
      const std::int32_t l0 = SampleAt(s, index * Channels);
      const std::int32_t l1 = SampleAt(s, (index + 1) * Channels);
      const std::int32_t l = (l0 * w0 + l1 * w1) >> 14;
      std::int32_t r = l;
      if constexpr (Channels == 2) {
        r = (SampleAt(s, index * 2 + 1) * w0 + SampleAt(s, index * 2 + 3) * w1) >> 14;
      }
      acc[2 * k] += l;
      acc[2 * k + 1] += r;
    }
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = static_cast<std::size_t>(phase >> 32);
    const std::int32_t w1 = static_cast<std::int32_t>(((phase & 0xFFFFFFFFu) * gain14) >> 32);
    const std::int32_t w0 = gain14 - w1;
    const std::int32_t l0 = SampleAt(s, index * Channels);
    const std::int32_t l1 = SampleAt(s, (index + 1) * Channels);
    const std::int32_t l = (l0 * w0 + l1 * w1) >> 14;
    std::int32_t r = l;
    if constexpr (Channels == 2) {
      const std::int32_t r0 = SampleAt(s, index * Channels + 1);
      const std::int32_t r1 = SampleAt(s, (index + 1) * Channels + 1);
      r = (r0 * w0 + r1 * w1) >> 14;
    }
    acc[2 * k] += l;
    acc[2 * k + 1] += r;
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
