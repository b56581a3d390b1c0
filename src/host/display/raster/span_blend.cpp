#include "host/display/raster/span_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/display/raster/pixel_ops.h"

namespace host::display::raster {

namespace {

uint32_t BlendOne(SpanBlend blend, uint32_t s, uint32_t d, uint32_t forceAlpha) {
  switch (blend) {
    case SpanBlend::kReplace: return s | forceAlpha;
    case SpanBlend::kNormal: return BlendNormal(s, d | forceAlpha) | forceAlpha;
    case SpanBlend::kAdditive: return BlendAdditive(s, d | forceAlpha) | forceAlpha;
  }
  return s;
}

#if defined(__SSE2__)

// Mul8 on eight 16-bit lanes: with t = x f + 128 (below 2^16), the scalar
// (t + (t >> 8)) >> 8 equals (t × 257) >> 16, the high half of one product.
[[gnu::always_inline]] inline __m128i Mul8x8(__m128i x, __m128i f) {
  return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// The alpha of each of the two pixels in eight 16-bit lanes, in all four
// lanes of its pixel.
[[gnu::always_inline]] inline __m128i SpreadAlpha(__m128i wide) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xFF), 0xFF);
}

// Four pixels of source s over destination d (already ORed with the forced
// alpha).
template <SpanBlend kBlend>
[[gnu::always_inline]] inline __m128i Blend4(__m128i s, __m128i d) {
  if constexpr (kBlend == SpanBlend::kReplace) {
    return s;
  } else {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i aLo = SpreadAlpha(sLo), aHi = SpreadAlpha(sHi);
    __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    if constexpr (kBlend == SpanBlend::kNormal) {
      const __m128i ff = _mm_set1_epi16(0xFF);
      dLo = Mul8x8(dLo, _mm_xor_si128(aLo, ff));
      dHi = Mul8x8(dHi, _mm_xor_si128(aHi, ff));
    }
    return _mm_packus_epi16(_mm_add_epi16(Mul8x8(sLo, aLo), dLo), _mm_add_epi16(Mul8x8(sHi, aHi), dHi));
  }
}

#if defined(__x86_64__)
#define ENGINE_SPAN_BLEND_WIDE 1

// The same arithmetic eight pixels at a time, on processors with AVX2
// (asked once at run time); byte unpacking, shuffles and packing work
// within each 128-bit half, which keeps every pixel's lanes together.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Mul8x16(__m256i x, __m256i f) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(128)),
                            _mm256_set1_epi16(257));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i SpreadAlpha16(__m256i wide) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xFF), 0xFF);
}

template <SpanBlend kBlend>
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i Blend8(__m256i s, __m256i d) {
  if constexpr (kBlend == SpanBlend::kReplace) {
    return s;
  } else {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    const __m256i aLo = SpreadAlpha16(sLo), aHi = SpreadAlpha16(sHi);
    __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    if constexpr (kBlend == SpanBlend::kNormal) {
      const __m256i ff = _mm256_set1_epi16(0xFF);
      dLo = Mul8x16(dLo, _mm256_xor_si256(aLo, ff));
      dHi = Mul8x16(dHi, _mm256_xor_si256(aHi, ff));
    }
    return _mm256_packus_epi16(_mm256_add_epi16(Mul8x16(sLo, aLo), dLo), _mm256_add_epi16(Mul8x16(sHi, aHi), dHi));
  }
}

// Blends whole groups of eight from the start of the run; answers how many
// pixels it did.
template <SpanBlend kBlend, bool kTest>
[[gnu::target("avx2")]] int32_t RunWide(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr,
                                        uint32_t alphaRef, uint32_t forceAlpha) {
  const __m256i orS = _mm256_set1_epi32(static_cast<int>(srcOr));
  const __m256i force = _mm256_set1_epi32(static_cast<int>(forceAlpha));
  const __m256i ref = _mm256_set1_epi32(static_cast<int>(alphaRef * 0x01010101u));
  const __m256i alphaBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(dst + i);
    const __m256i s = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), orS);
    if constexpr (kBlend != SpanBlend::kReplace) {
      const __m256i alpha = _mm256_and_si256(s, alphaBits);
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())) == -1) {
        if constexpr (!kTest) _mm256_storeu_si256(p, _mm256_or_si256(_mm256_loadu_si256(p), force));
        continue;
      }
      if constexpr (kBlend == SpanBlend::kNormal) {
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBits)) == -1) {
          _mm256_storeu_si256(p, _mm256_or_si256(s, force));
          continue;
        }
      }
    }
    const __m256i d0 = _mm256_loadu_si256(p);
    __m256i out = _mm256_or_si256(Blend8<kBlend>(s, _mm256_or_si256(d0, force)), force);
    if constexpr (kTest) {
      __m256i a = _mm256_srli_epi32(s, 24);
      a = _mm256_or_si256(a, _mm256_slli_epi32(a, 8));
      a = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
      const __m256i pass = _mm256_cmpeq_epi8(_mm256_max_epu8(a, ref), a);
      out = _mm256_blendv_epi8(d0, out, pass);
    }
    _mm256_storeu_si256(p, out);
  }
  return i;
}

bool HasWide() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// The same arithmetic sixteen pixels at a time on processors with AVX-512
// (byte and word instructions). (Masked stores, which would end a run, are
// slow on some of these processors.)
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Mul8x32(__m512i x, __m512i f) {
  return _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_mullo_epi16(x, f), _mm512_set1_epi16(128)),
                            _mm512_set1_epi16(257));
}

template <SpanBlend kBlend>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Blend16(__m512i s, __m512i d) {
  if constexpr (kBlend == SpanBlend::kReplace) {
    return s;
  } else {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i sLo = _mm512_unpacklo_epi8(s, zero), sHi = _mm512_unpackhi_epi8(s, zero);
    const __m512i aLo = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sLo, 0xFF), 0xFF);
    const __m512i aHi = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(sHi, 0xFF), 0xFF);
    __m512i dLo = _mm512_unpacklo_epi8(d, zero), dHi = _mm512_unpackhi_epi8(d, zero);
    if constexpr (kBlend == SpanBlend::kNormal) {
      const __m512i ff = _mm512_set1_epi16(0xFF);
      dLo = Mul8x32(dLo, _mm512_xor_si512(aLo, ff));
      dHi = Mul8x32(dHi, _mm512_xor_si512(aHi, ff));
    }
    return _mm512_packus_epi16(_mm512_add_epi16(Mul8x32(sLo, aLo), dLo), _mm512_add_epi16(Mul8x32(sHi, aHi), dHi));
  }
}

// One group of sixteen: what source s makes of the target's pixels d0.
template <SpanBlend kBlend, bool kTest>
[[gnu::target("avx512f,avx512bw"), gnu::always_inline]] inline __m512i Group16(__m512i s, __m512i d0, __m512i force,
                                                                              __m512i ref) {
  const __m512i alphaBits = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  const __m512i alpha = _mm512_and_si512(s, alphaBits);
  if constexpr (kBlend != SpanBlend::kReplace) {
    // Clear source pixels leave the target as it is (with the alpha test
    // they fail it); opaque ones replace it under the normal blend.
    if (_mm512_test_epi32_mask(s, alphaBits) == 0) return kTest ? d0 : _mm512_or_si512(d0, force);
    if constexpr (kBlend == SpanBlend::kNormal) {
      if (_mm512_cmpeq_epi32_mask(alpha, alphaBits) == 0xFFFF) return _mm512_or_si512(s, force);
    }
  }
  const __m512i out = _mm512_or_si512(Blend16<kBlend>(s, _mm512_or_si512(d0, force)), force);
  if constexpr (kTest) return _mm512_mask_blend_epi32(_mm512_cmpge_epu32_mask(alpha, ref), d0, out);
  return out;
}

// A whole run of at least sixteen. One that does not divide into groups of
// sixteen ends with a group that overlaps the one before: it is computed
// from the target as it was, before any store, and stored last, so that
// the pixels both cover get the same values from both.
template <SpanBlend kBlend, bool kTest>
[[gnu::target("avx512f,avx512bw")]] void RunWidest(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr,
                                                   uint32_t alphaRef, uint32_t forceAlpha) {
  const __m512i orS = _mm512_set1_epi32(static_cast<int>(srcOr));
  const __m512i force = _mm512_set1_epi32(static_cast<int>(forceAlpha));
  const __m512i ref = _mm512_set1_epi32(static_cast<int>(alphaRef << 24));
  const int32_t whole = n / 16 * 16;
  __m512i last = _mm512_setzero_si512();
  if (whole < n) {
    last = Group16<kBlend, kTest>(_mm512_or_si512(_mm512_loadu_si512(src + n - 16), orS), _mm512_loadu_si512(dst + n - 16), force, ref);
  }
  for (int32_t i = 0; i < whole; i += 16) {
    const __m512i s = _mm512_or_si512(_mm512_loadu_si512(src + i), orS);
    _mm512_storeu_si512(dst + i, Group16<kBlend, kTest>(s, _mm512_loadu_si512(dst + i), force, ref));
  }
  if (whole < n) _mm512_storeu_si512(dst + n - 16, last);
}

bool HasWidest() {
  static const bool widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return widest;
}

#endif

template <SpanBlend kBlend, bool kTest>
void Run(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, uint32_t alphaRef, uint32_t forceAlpha) {
  const __m128i orS = _mm_set1_epi32(static_cast<int>(srcOr));
  const __m128i force = _mm_set1_epi32(static_cast<int>(forceAlpha));
  const __m128i ref = _mm_set1_epi32(static_cast<int>(alphaRef * 0x01010101u));
  const __m128i alphaBits = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
#if defined(ENGINE_SPAN_BLEND_WIDE)
  if (n >= 16 && HasWidest()) {
    RunWidest<kBlend, kTest>(dst, src, n, srcOr, alphaRef, forceAlpha);
    return;
  }
  if (n >= 8 && HasWide()) i = RunWide<kBlend, kTest>(dst, src, n, srcOr, alphaRef, forceAlpha);
#endif
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), orS);
    if constexpr (kBlend != SpanBlend::kReplace) {
      // Four clear source pixels leave the target as it is (with the alpha
      // test they fail it; a zero reference means no test); four opaque
      // ones replace it under the normal blend.
      const __m128i alpha = _mm_and_si128(s, alphaBits);
      const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
      if (clear == 0xFFFF) {
        if constexpr (!kTest) {
          __m128i* p = reinterpret_cast<__m128i*>(dst + i);
          _mm_storeu_si128(p, _mm_or_si128(_mm_loadu_si128(p), force));
        }
        continue;
      }
      if constexpr (kBlend == SpanBlend::kNormal) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBits)) == 0xFFFF) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, force));
          continue;
        }
      }
    }
    const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i out = _mm_or_si128(Blend4<kBlend>(s, _mm_or_si128(d0, force)), force);
    if constexpr (kTest) {
      // alpha >= ref, per pixel: the alpha byte spread over the pixel.
      __m128i a = _mm_srli_epi32(s, 24);
      a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
      a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
      const __m128i pass = _mm_cmpeq_epi8(_mm_max_epu8(a, ref), a);
      out = _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, d0));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
  for (; i < n; ++i) {
    const uint32_t s = src[i] | srcOr;
    if (kTest && (s >> 24) < alphaRef) continue;
    dst[i] = BlendOne(kBlend, s, dst[i], forceAlpha);
  }
}

#else

// The plain path for processors without SSE2: one pixel at a time.
template <SpanBlend kBlend, bool kTest>
void Run(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, uint32_t alphaRef, uint32_t forceAlpha) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t s = src[i] | srcOr;
    if (kTest && (s >> 24) < alphaRef) continue;
    dst[i] = BlendOne(kBlend, s, dst[i], forceAlpha);
  }
}

#endif

template <SpanBlend kBlend>
void RunTested(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, bool alphaTest, Compare func,
               uint32_t ref, uint32_t forceAlpha) {
  if (!alphaTest || func == Compare::ALWAYS || (func == Compare::GREATEREQUAL && ref == 0)) {
    Run<kBlend, false>(dst, src, n, srcOr, 0, forceAlpha);
  } else if (func == Compare::GREATEREQUAL && ref <= 255) {
    Run<kBlend, true>(dst, src, n, srcOr, ref, forceAlpha);
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t s = src[i] | srcOr;
      if (Passes(func, s >> 24, ref)) dst[i] = BlendOne(kBlend, s, dst[i], forceAlpha);
    }
  }
}

}  // namespace

void BlendSpan(SpanBlend blend, uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, bool alphaTest,
               Compare alphaFunc, uint32_t alphaRef, uint32_t forceAlpha) {
  switch (blend) {
    case SpanBlend::kReplace:
      RunTested<SpanBlend::kReplace>(dst, src, n, srcOr, alphaTest, alphaFunc, alphaRef, forceAlpha);
      break;
    case SpanBlend::kNormal:
      RunTested<SpanBlend::kNormal>(dst, src, n, srcOr, alphaTest, alphaFunc, alphaRef, forceAlpha);
      break;
    case SpanBlend::kAdditive:
      RunTested<SpanBlend::kAdditive>(dst, src, n, srcOr, alphaTest, alphaFunc, alphaRef, forceAlpha);
      break;
  }
}

}  // namespace host::display::raster
