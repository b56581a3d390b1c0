/*
 * Turns four corner points, a matrix, a position and a colour into the vertices of one textured
 * quad on the CPU. Alpha and colour are packed once into a diffuse word that the four vertices
 * share; each corner is then transformed, handed back to the caller and stored in its vertex.
 */
#include "core/render/display/vertex_set.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kBlackOpaque = 0xFF000000u;
constexpr float kQuadDepth = 0.1f;
constexpr float kReservedWord = 0.5f;

// A 0..1 value as a byte: truncated and clamped; NaN counts as 0.
uint32_t AlphaByte(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) {
    return 0;
  }
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

// A colour channel: times 255, truncated, low 8 bits.
uint32_t ChannelByte(float value) {
  const float scaled = value * 255.0f;
  // Converting a float outside the int32 range is undefined, so such values and NaN give 0. Inside
  // the range the byte wraps where alpha clamps: 1.5 becomes 382, and 382 & 0xFF is 126.
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f)) {
    return 0;
  }
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

}  // namespace

void TVertexSet::BuildTexturedQuad(const TVec2& position, TColoredVertex vertices[4], TVec2 corners[4],
                                   const TVec2 textureCorners[2], const TMatrix3& matrix, float alpha,
                                   const float colour[3]) {
  std::memset(vertices, 0, sizeof(TColoredVertex) * 4);
  const uint32_t diffuse = (AlphaByte(alpha) << 24) | (ChannelByte(colour[0]) << 16) |
                           (ChannelByte(colour[1]) << 8) | ChannelByte(colour[2]);
  // The corners must run round the quad, because the texture corners are dealt out as (u0, v0),
  // (u1, v0), (u1, v1), (u0, v1).
  const float us[4] = {textureCorners[0].x, textureCorners[1].x, textureCorners[1].x, textureCorners[0].x};
  const float vs[4] = {textureCorners[0].y, textureCorners[0].y, textureCorners[1].y, textureCorners[1].y};
  for (int k = 0; k < 4; ++k) {
    const TVec2 c = corners[k];
    corners[k] = TVec2(c.x * matrix.m[0][0] + c.y * matrix.m[1][0] + matrix.m[2][0],
                       c.x * matrix.m[0][1] + c.y * matrix.m[1][1] + matrix.m[2][1]);
    TColoredVertex& v = vertices[k];
    v.diffuse = diffuse;
    v.specular = kBlackOpaque;
    // The position goes into the vertex only; the corner handed back is transformed but not moved.
    v.x = corners[k].x + position.x;
    v.y = corners[k].y + position.y;
    v.z = kQuadDepth;
    v.reserved = kReservedWord;
    v.u = us[k];
    v.v = vs[k];
  }
}
