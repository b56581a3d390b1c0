#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/display/raster/render_states.h"

namespace host::display::raster {

// A texture as 0xAARRGGBB texels, with the sampling state of its stage.
// Coordinates reach the sampler in 32.32 fixed point texel units: for point
// sampling the texel under the coordinate, for bilinear filtering the
// coordinate already shifted by half a texel, so that the integer part is
// the upper-left texel and the fraction the weight of its neighbours.
struct TextureSampler {
  const uint32_t* texels = nullptr;  // null: a missing texture, reads opaque white
  int32_t width = 1;
  int32_t height = 1;
  int32_t pitch = 1;        // texels per row
  uint32_t orMask = 0;      // 0xFF000000 for a format without alpha
  TextureAddress addressU = TextureAddress::WRAP;
  TextureAddress addressV = TextureAddress::WRAP;
  uint32_t border = 0;
  bool bilinear = false;

  static int32_t Address(int64_t i, int32_t size, TextureAddress mode) {
    switch (mode) {
      case TextureAddress::WRAP: {
        const int64_t m = i % size;
        return static_cast<int32_t>(m < 0 ? m + size : m);
      }
      case TextureAddress::MIRROR: {
        const int64_t period = 2 * static_cast<int64_t>(size);
        int64_t m = i % period;
        if (m < 0) m += period;
        return static_cast<int32_t>(m < size ? m : period - 1 - m);
      }
      case TextureAddress::CLAMP:
      case TextureAddress::BORDER:
        return static_cast<int32_t>(i < 0 ? 0 : (i >= size ? size - 1 : i));
    }
    return 0;
  }

  uint32_t Texel(int64_t x, int64_t y) const {
    if ((addressU == TextureAddress::BORDER && (x < 0 || x >= width)) ||
        (addressV == TextureAddress::BORDER && (y < 0 || y >= height))) {
      return border;
    }
    const int32_t ax = Address(x, width, addressU);
    const int32_t ay = Address(y, height, addressV);
    return texels[static_cast<int64_t>(ay) * pitch + ax] | orMask;
  }

  static constexpr int kFractionBits = 32;

  // u, v: 32.32 fixed-point texel coordinates as described above.
  uint32_t Sample(int64_t u, int64_t v) const {
    if (texels == nullptr) return 0xFFFFFFFFu;
    const int64_t x = u >> kFractionBits;
    const int64_t y = v >> kFractionBits;
    if (!bilinear) {
      if (static_cast<uint64_t>(x) < static_cast<uint64_t>(width) &&
          static_cast<uint64_t>(y) < static_cast<uint64_t>(height)) {
        return texels[y * pitch + x] | orMask;
      }
      return Texel(x, y);
    }
    const uint32_t wx = static_cast<uint32_t>(u >> (kFractionBits - 8)) & 0xFFu;
    const uint32_t wy = static_cast<uint32_t>(v >> (kFractionBits - 8)) & 0xFFu;
    uint32_t t00, t10, t01, t11;
    if (static_cast<uint64_t>(x) < static_cast<uint64_t>(width - 1) &&
        static_cast<uint64_t>(y) < static_cast<uint64_t>(height - 1)) {
      const uint32_t* p = texels + y * pitch + x;
      t00 = p[0] | orMask;
      t10 = p[1] | orMask;
      t01 = p[pitch] | orMask;
      t11 = p[pitch + 1] | orMask;
    } else {
      t00 = Texel(x, y);
      t10 = Texel(x + 1, y);
      t01 = Texel(x, y + 1);
      t11 = Texel(x + 1, y + 1);
    }
    return BilinearWide(t00, t10, t01, t11, wx, wy);
  }

  // Weights in 1/256: first across, then down, each step rounded.
  [[gnu::always_inline]] static uint32_t Bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx, uint32_t wy) {
    if ((wx | wy) == 0) return t00;
    const uint32_t ix = 256u - wx, iy = 256u - wy;
    const uint32_t rb0 = (((t00 & 0x00FF00FFu) * ix + (t10 & 0x00FF00FFu) * wx + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag0 = ((((t00 >> 8) & 0x00FF00FFu) * ix + ((t10 >> 8) & 0x00FF00FFu) * wx + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t rb1 = (((t01 & 0x00FF00FFu) * ix + (t11 & 0x00FF00FFu) * wx + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag1 = ((((t01 >> 8) & 0x00FF00FFu) * ix + ((t11 >> 8) & 0x00FF00FFu) * wx + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t rb = ((rb0 * iy + rb1 * wy + 0x00800080u) >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((ag0 * iy + ag1 * wy + 0x00800080u) >> 8) & 0x00FF00FFu;
    return rb | ag << 8;
  }

  // Bilinear with SSE2, all four channels of both texel pairs at once; the
  // same arithmetic, so the same result, as Bilinear.
  [[gnu::always_inline]] static uint32_t BilinearWide(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11,
                                                      uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
    if ((wx | wy) == 0) return t00;
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    const __m128i top = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(uint64_t{t10} << 32 | t00)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(uint64_t{t11} << 32 | t01)), zero);
    const short ix = static_cast<short>(256 - wx), x = static_cast<short>(wx);
    const __m128i across = _mm_set_epi16(x, x, x, x, ix, ix, ix, ix);
    __m128i h0 = _mm_mullo_epi16(top, across);
    __m128i h1 = _mm_mullo_epi16(bottom, across);
    h0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(h0, _mm_srli_si128(h0, 8)), round), 8);
    h1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(h1, _mm_srli_si128(h1, 8)), round), 8);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(h0, _mm_set1_epi16(static_cast<short>(256 - wy))),
                                    _mm_mullo_epi16(h1, _mm_set1_epi16(static_cast<short>(wy))));
    const __m128i out = _mm_srli_epi16(_mm_add_epi16(v, round), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
#else
    return Bilinear(t00, t10, t01, t11, wx, wy);
#endif
  }

#if defined(__SSE2__)
  // Four bilinear samples at (u + i du, v + i dv), i = 0..3, 32.32 fixed
  // point as for Sample, each with its upper-left texel and both neighbours
  // inside the texture; the same arithmetic as Bilinear, two samples per
  // register.
  [[gnu::always_inline]] static __m128i BilinearFour(const uint32_t* texels, int64_t pitch, uint32_t orMask, int64_t u,
                                                     int64_t v, int64_t du, int64_t dv) {
    const __m128i orTexel = _mm_set1_epi32(static_cast<int>(orMask));
    const uint32_t* p[4];
    uint64_t wxs = 0, wys = 0;
    for (int i = 0; i < 4; ++i, u += du, v += dv) {
      p[i] = texels + (v >> kFractionBits) * pitch + (u >> kFractionBits);
      wxs |= (static_cast<uint64_t>(u >> (kFractionBits - 8)) & 0xFFu) << (16 * i);
      wys |= (static_cast<uint64_t>(v >> (kFractionBits - 8)) & 0xFFu) << (16 * i);
    }
    // The weights of each sample in the four lanes of its pixel: pixels
    // 0 and 1 in one register, 2 and 3 in the other.
    const __m128i wx = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(wxs)),
                                          _mm_cvtsi64_si128(static_cast<long long>(wxs)));
    const __m128i wy = _mm_unpacklo_epi16(_mm_cvtsi64_si128(static_cast<long long>(wys)),
                                          _mm_cvtsi64_si128(static_cast<long long>(wys)));
    const __m128i wx01 = _mm_unpacklo_epi32(wx, wx), wx23 = _mm_unpackhi_epi32(wx, wx);
    const __m128i wy01 = _mm_unpacklo_epi32(wy, wy), wy23 = _mm_unpackhi_epi32(wy, wy);
    return _mm_packus_epi16(BilinearTwo(p[0], p[1], pitch, orTexel, wx01, wy01),
                            BilinearTwo(p[2], p[3], pitch, orTexel, wx23, wy23));
  }

  // Two samples with upper-left texels a and b, their weights across and
  // down in the four 16-bit lanes of each pixel; the result in 16-bit lanes.
  [[gnu::always_inline]] static __m128i BilinearTwo(const uint32_t* a, const uint32_t* b, int64_t pitch,
                                                    __m128i orTexel, __m128i wx, __m128i wy) {
    const __m128i full = _mm_set1_epi16(256);
    const __m128i ix = _mm_sub_epi16(full, wx);
    const __m128i top = BilinearAcross(a, b, orTexel, ix, wx);
    const __m128i bottom = BilinearAcross(a + pitch, b + pitch, orTexel, ix, wx);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(full, wy)), _mm_mullo_epi16(bottom, wy));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
  }

  // One texel row of two samples: the left and right texels weighted.
  [[gnu::always_inline]] static __m128i BilinearAcross(const uint32_t* a, const uint32_t* b, __m128i orTexel,
                                                       __m128i ix, __m128i wx) {
    const __m128i zero = _mm_setzero_si128();
    __m128i pair = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    pair = _mm_shuffle_epi32(_mm_or_si128(pair, orTexel), _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i left = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), ix);
    const __m128i right = _mm_mullo_epi16(_mm_unpackhi_epi8(pair, zero), wx);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(left, right), _mm_set1_epi16(128)), 8);
  }
#endif

  // `count` bilinear samples at (u + i du, v + i dv) into out, every one
  // with its upper-left texel and both neighbours inside the texture: the
  // same results as Bilinear, eight at a time with AVX-512 and four with
  // AVX2 where the processor has them, else four with SSE2, else one by
  // one. A run that does not divide into groups ends with a group that
  // overlaps the one before (samples do not depend on each other).
  static void BilinearInterior(const uint32_t* texels, int64_t pitch, uint32_t orMask, int64_t u, int64_t v,
                               int64_t du, int64_t dv, int32_t count, uint32_t* out) {
#if defined(__x86_64__)
    static const bool widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    static const bool wide = __builtin_cpu_supports("avx2");
    if (widest && count >= 8) {
      const int32_t whole = count / 8 * 8;
      BilinearInteriorWidest(texels, pitch, orMask, u, v, du, dv, whole, out);
      if (whole < count) {
        BilinearInteriorWidest(texels, pitch, orMask, u + du * (count - 8), v + dv * (count - 8), du, dv, 8,
                               out + count - 8);
      }
      return;
    }
    if (wide && count >= 4) {
      const int32_t whole = count / 4 * 4;
      BilinearInteriorWide(texels, pitch, orMask, u, v, du, dv, whole, out);
      if (whole < count) {
        BilinearInteriorWide(texels, pitch, orMask, u + du * (count - 4), v + dv * (count - 4), du, dv, 4,
                             out + count - 4);
      }
      return;
    }
#endif
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4, u += 4 * du, v += 4 * dv) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), BilinearFour(texels, pitch, orMask, u, v, du, dv));
    }
#endif
    for (; i < count; ++i, u += du, v += dv) {
      const uint32_t* p = texels + (v >> kFractionBits) * pitch + (u >> kFractionBits);
      out[i] = BilinearWide(p[0] | orMask, p[1] | orMask, p[pitch] | orMask, p[pitch + 1] | orMask,
                            static_cast<uint32_t>(u >> (kFractionBits - 8)) & 0xFFu,
                            static_cast<uint32_t>(v >> (kFractionBits - 8)) & 0xFFu);
    }
  }

#if defined(__x86_64__)
  // BilinearInterior with AVX2: four samples' channels in one register
  // (`count` a multiple of four).
  [[gnu::target("avx2")]] static void BilinearInteriorWide(const uint32_t* texels, int64_t pitch, uint32_t orMask,
                                                           int64_t u, int64_t v, int64_t du, int64_t dv, int32_t count,
                                                           uint32_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i orTexel = _mm256_set1_epi32(static_cast<int>(orMask));
    // The four samples' coordinates in 64-bit lanes; inside the texture
    // they are not negative, so logical shifts take their texel and weight.
    __m256i us = _mm256_add_epi64(_mm256_set1_epi64x(u), _mm256_set_epi64x(3 * du, 2 * du, du, 0));
    __m256i vs = _mm256_add_epi64(_mm256_set1_epi64x(v), _mm256_set_epi64x(3 * dv, 2 * dv, dv, 0));
    const __m256i stepU = _mm256_set1_epi64x(4 * du), stepV = _mm256_set1_epi64x(4 * dv);
    const __m256i pitches = _mm256_set1_epi64x(pitch);
    const __m256i weightBits = _mm256_set1_epi64x(0xFF);
    for (int32_t i = 0; i < count; i += 4, us = _mm256_add_epi64(us, stepU), vs = _mm256_add_epi64(vs, stepV)) {
      const __m256i index = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(vs, kFractionBits), pitches),
                                             _mm256_srli_epi64(us, kFractionBits));
      const __m256i wx = SpreadLaneWeights(_mm256_and_si256(_mm256_srli_epi64(us, kFractionBits - 8), weightBits));
      const __m256i wy = SpreadLaneWeights(_mm256_and_si256(_mm256_srli_epi64(vs, kFractionBits - 8), weightBits));
      const __m256i ix = _mm256_sub_epi16(full, wx), iy = _mm256_sub_epi16(full, wy);
      const int64_t at[4] = {_mm256_extract_epi64(index, 0), _mm256_extract_epi64(index, 1),
                             _mm256_extract_epi64(index, 2), _mm256_extract_epi64(index, 3)};
      const __m256i top = AcrossWide(LoadPairs(texels, at, orTexel), ix, wx);
      const __m256i bottom = AcrossWide(LoadPairs(texels + pitch, at, orTexel), ix, wx);
      const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(top, iy), _mm256_mullo_epi16(bottom, wy));
      const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(sum, round), 8), zero);
      const __m128i four = _mm_unpacklo_epi64(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
    }
  }

  // (GCC 12's AVX-512 intrinsics start from an undefined vector that its
  // own uninitialised-use warning reports once they are inlined.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  // BilinearInterior with AVX-512, eight samples at a time (`count` a
  // multiple of eight).
  [[gnu::target("avx512f,avx512bw")]] static void BilinearInteriorWidest(const uint32_t* texels, int64_t pitch,
                                                                           uint32_t orMask, int64_t u, int64_t v,
                                                                           int64_t du, int64_t dv, int32_t count,
                                                                           uint32_t* out) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i round = _mm512_set1_epi16(128);
    const __m512i full = _mm512_set1_epi16(256);
    const __m512i orTexel = _mm512_set1_epi32(static_cast<int>(orMask));
    __m512i us = _mm512_add_epi64(_mm512_set1_epi64(u),
                                  _mm512_set_epi64(7 * du, 6 * du, 5 * du, 4 * du, 3 * du, 2 * du, du, 0));
    __m512i vs = _mm512_add_epi64(_mm512_set1_epi64(v),
                                  _mm512_set_epi64(7 * dv, 6 * dv, 5 * dv, 4 * dv, 3 * dv, 2 * dv, dv, 0));
    const __m512i stepU = _mm512_set1_epi64(8 * du), stepV = _mm512_set1_epi64(8 * dv);
    const __m512i pitches = _mm512_set1_epi64(pitch);
    const __m512i weightBits = _mm512_set1_epi64(0xFF);
    // After packing, each 128-bit lane holds its two samples in its low
    // 64 bits.
    const __m512i together = _mm512_set_epi64(7, 5, 3, 1, 6, 4, 2, 0);
    const auto pairOrder = static_cast<_MM_PERM_ENUM>(_MM_SHUFFLE(3, 1, 2, 0));
    for (int32_t i = 0; i < count; i += 8, us = _mm512_add_epi64(us, stepU), vs = _mm512_add_epi64(vs, stepV)) {
      const __m512i index = _mm512_add_epi64(_mm512_mul_epu32(_mm512_srli_epi64(vs, kFractionBits), pitches),
                                             _mm512_srli_epi64(us, kFractionBits));
      __m512i wx = _mm512_and_si512(_mm512_srli_epi64(us, kFractionBits - 8), weightBits);
      __m512i wy = _mm512_and_si512(_mm512_srli_epi64(vs, kFractionBits - 8), weightBits);
      wx = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(wx, 0), 0);
      wy = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(wy, 0), 0);
      const __m512i ix = _mm512_sub_epi16(full, wx), iy = _mm512_sub_epi16(full, wy);
      // Each sample's [left, right] pair on both rows, then lefts before
      // rights in each 128-bit lane. (Loads one by one are faster than
      // gathers here.)
      alignas(64) int64_t at[8];
      _mm512_store_si512(at, index);
      const __m512i topPairs = _mm512_shuffle_epi32(_mm512_or_si512(LoadPairsWidest(texels, at), orTexel), pairOrder);
      const __m512i bottomPairs =
          _mm512_shuffle_epi32(_mm512_or_si512(LoadPairsWidest(texels + pitch, at), orTexel), pairOrder);
      const __m512i sum = _mm512_add_epi16(_mm512_mullo_epi16(AcrossWidest(topPairs, ix, wx), iy),
                                           _mm512_mullo_epi16(AcrossWidest(bottomPairs, ix, wx), wy));
      const __m512i packed = _mm512_packus_epi16(_mm512_srli_epi16(_mm512_add_epi16(sum, round), 8), zero);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                          _mm512_castsi512_si256(_mm512_permutexvar_epi64(together, packed)));
    }
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // The [left, right] texel pairs at row + at[k] of eight samples, two in
  // each 128-bit lane.
  [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] static __m512i LoadPairsWidest(const uint32_t* row,
                                                                                          const int64_t* at) {
    __m128i q[4];
    for (int k = 0; k < 4; ++k) {
      q[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[2 * k])),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[2 * k + 1])));
    }
    const __m512i low = _mm512_inserti32x4(_mm512_castsi128_si512(q[0]), q[1], 1);
    return _mm512_inserti32x4(_mm512_inserti32x4(low, q[2], 2), q[3], 3);
  }

  // Left and right texels of eight samples weighted across, rounded.
  [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] static __m512i AcrossWidest(__m512i texelPairs, __m512i ix,
                                                                                       __m512i wx) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i left = _mm512_mullo_epi16(_mm512_unpacklo_epi8(texelPairs, zero), ix);
    const __m512i right = _mm512_mullo_epi16(_mm512_unpackhi_epi8(texelPairs, zero), wx);
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(left, right), _mm512_set1_epi16(128)), 8);
  }

  // Each sample's [left, right] texel pair (from row + at[k]), samples 0
  // and 1 in the low half, 2 and 3 in the high half, lefts before rights in
  // each half.
  [[gnu::target("avx2"), gnu::always_inline]] static __m256i LoadPairs(const uint32_t* row, const int64_t* at,
                                                                        __m256i orTexel) {
    const __m128i low = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[0])),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[1])));
    const __m128i high = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[2])),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[3])));
    return _mm256_shuffle_epi32(_mm256_or_si256(_mm256_set_m128i(high, low), orTexel), _MM_SHUFFLE(3, 1, 2, 0));
  }

  // A weight in the low 16 bits of each 64-bit lane, over the four
  // 16-bit lanes of its sample.
  [[gnu::target("avx2"), gnu::always_inline]] static __m256i SpreadLaneWeights(__m256i weights) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(weights, 0), 0);
  }

  // Left and right texels of four samples weighted across, rounded.
  [[gnu::target("avx2"), gnu::always_inline]] static __m256i AcrossWide(__m256i texelPairs, __m256i ix, __m256i wx) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i left = _mm256_mullo_epi16(_mm256_unpacklo_epi8(texelPairs, zero), ix);
    const __m256i right = _mm256_mullo_epi16(_mm256_unpackhi_epi8(texelPairs, zero), wx);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(left, right), _mm256_set1_epi16(128)), 8);
  }
#endif

  // A texture coordinate (0..1 across the texture) in the sampler's fixed
  // point, held to a range that cannot overflow. It is rounded to 1/2^20 of
  // a texel, so that a coordinate meant to fall on a texel (a sprite drawn
  // one texel per pixel) does, whatever the rounding of the plane equation.
  int64_t ToFixed(double coord, int32_t size) const {
    double t = coord * size * 4294967296.0;
    if (bilinear) t -= 2147483648.0;
    if (!(t > -1e18)) t = -1e18;  // also NaN
    if (t > 1e18) t = 1e18;
    return RoundHalfAway(t / 4096.0) * 4096;
  }

  // std::llround for |x| < 2^62, without the library call: x - trunc(x) is
  // exact, so the halves are found exactly.
  [[gnu::always_inline]] static int64_t RoundHalfAway(double x) {
    const int64_t whole = static_cast<int64_t>(x);
    const double rest = x - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
  }

  // A step of `d` across the texture (0..1 units) per pixel in the
  // sampler's fixed point, rounded to the nearest, held to a range that
  // keeps a run of any length inside 64 bits.
  static int64_t Step(double d, int32_t size) {
    return RoundHalfAway(std::clamp(d * size * 4294967296.0, -1e14, 1e14));
  }
};

}  // namespace host::display::raster
