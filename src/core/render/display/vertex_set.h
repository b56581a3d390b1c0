#pragma once

#include <cstdint>

#include "base/math/matrix3.h"
#include "base/math/vec2.h"

// The four vertex layouts the engine draws with, 32 bytes each.
enum class VertexFormat : uint32_t {
  kLit = 0,          // position, normal, texture coordinate; device lighting on
  kGrid = 1,         // position, colours, texture coordinate (mesh grids, frames)
  kQuad = 2,         // the same layout, used by 2-D quads
  kTransformed = 3,  // screen position with 1/w, colours, texture coordinate
};

struct TLitVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
struct TColoredVertex {
  float x, y, z;
  float reserved;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
struct TScreenVertex {
  float x, y, z;
  float rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(TLitVertex) == 32 && sizeof(TColoredVertex) == 32 && sizeof(TScreenVertex) == 32);

// A layout, the first of its vertices and their count: what a draw hands to
// the display. The vertices belong to whoever made the set.
class TVertexSet {
 public:
  static constexpr uint32_t kVertexBytes = 32;

  TVertexSet() = default;
  static TVertexSet CreateFormat0(const TLitVertex* vertices, uint32_t count) {
    return {VertexFormat::kLit, vertices, count};
  }
  static TVertexSet CreateFormat1(const TColoredVertex* vertices, uint32_t count) {
    return {VertexFormat::kGrid, vertices, count};
  }
  static TVertexSet CreateFormat2(const TColoredVertex* vertices, uint32_t count) {
    return {VertexFormat::kQuad, vertices, count};
  }
  static TVertexSet CreateFormat3(const TScreenVertex* vertices, uint32_t count) {
    return {VertexFormat::kTransformed, vertices, count};
  }

  void SetCount(uint32_t count) { mCount = count; }
  VertexFormat Format() const { return mFormat; }
  const void* Vertices() const { return mVertices; }
  uint32_t Count() const { return mCount; }

  // Fills four format-2 vertices of a textured quad: each corner is
  // transformed by `matrix` (and written back), moved by `position`, at depth
  // 0.1; texture corners 0 and 1 give the smaller and larger u and v.
  static void BuildTexturedQuad(const TVec2& position, TColoredVertex vertices[4], TVec2 corners[4],
                                const TVec2 textureCorners[2], const TMatrix3& matrix, float alpha,
                                const float colour[3]);

 private:
  TVertexSet(VertexFormat format, const void* vertices, uint32_t count)
      : mFormat(format), mVertices(vertices), mCount(count) {}

  VertexFormat mFormat = VertexFormat::kQuad;
  const void* mVertices = nullptr;
  uint32_t mCount = 0;
};
