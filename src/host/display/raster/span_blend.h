#pragma once

#include <cstdint>

#include "host/display/raster/render_states.h"

namespace host::display::raster {

// How a run of source pixels meets the target.
enum class SpanBlend { kReplace, kNormal, kAdditive };

// Writes n source pixels (each ORed with srcOr) over dst: replacing,
// alpha-blended (SRCALPHA, INVSRCALPHA) or added (SRCALPHA, ONE), skipping
// the pixels whose alpha fails the test when alphaTest is set. The result
// of every pixel is exactly that of the per-pixel functions of pixel_ops.h;
// four pixels are done at a time with SSE2 where the compiler targets it, eight
// or sixteen where the processor has AVX2 or AVX-512.
void BlendSpan(SpanBlend blend, uint32_t* dst, const uint32_t* src, int32_t n, uint32_t srcOr, bool alphaTest,
               Compare alphaFunc, uint32_t alphaRef, uint32_t forceAlpha);

}  // namespace host::display::raster
