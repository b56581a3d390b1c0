#pragma once

#include <cstdint>
#include <span>

class TRenderer;

// A vertex already in screen pixels, as drawing code outside the renderer
// builds it: position, depth, reciprocal w and colour (0xAARRGGBB). This
// header names no vertex type of the renderer or of the content seam, so
// either side may include it.
struct TScreenPoint {
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;
  uint32_t diffuse = 0;
};

// Draws screen-space primitives (Direct3D primitive type 1 to 6) through the
// renderer, which refuses them with its log line outside a 2-D or 3-D block.
void DrawScreenPrimitives(TRenderer& renderer, int primitiveType, std::span<const TScreenPoint> points);
