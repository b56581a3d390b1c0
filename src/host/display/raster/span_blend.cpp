#include "host/display/raster/span_blend.h"

#include <emmintrin.h>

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

// Mul8 on eight 16-bit lanes.
inline __m128i Mul8x8(__m128i x, __m128i f) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels of source s over destination d (already ORed with the forced
// alpha).
template <SpanBlend kBlend>
inline __m128i Blend4(__m128i s, __m128i d) {
  if constexpr (kBlend == SpanBlend::kReplace) {
    return s;
  } else {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i sLo = Mul8x8(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i sHi = Mul8x8(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(a, zero));
    __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    if constexpr (kBlend == SpanBlend::kNormal) {
      const __m128i ia = _mm_xor_si128(a, _mm_set1_epi32(-1));
      dLo = Mul8x8(dLo, _mm_unpacklo_epi8(ia, zero));
      dHi = Mul8x8(dHi, _mm_unpackhi_epi8(ia, zero));
    }
    return _mm_packus_epi16(_mm_add_epi16(sLo, dLo), _mm_add_epi16(sHi, dHi));
  }
}

template <SpanBlend kBlend, bool kTest>
void Run(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, uint32_t alphaRef, uint32_t forceAlpha) {
  const __m128i orS = _mm_set1_epi32(static_cast<int>(srcOr));
  const __m128i force = _mm_set1_epi32(static_cast<int>(forceAlpha));
  const __m128i ref = _mm_set1_epi32(static_cast<int>(alphaRef * 0x01010101u));
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), orS);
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
