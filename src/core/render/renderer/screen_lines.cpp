#include "core/render/renderer/screen_lines.h"

#include <vector>

#include "core/render/renderer/renderer.h"

void DrawScreenPrimitives(TRenderer& renderer, int primitiveType,
                          std::span<const TScreenPoint> points) {
  // Kept from one call to the next: text and lines come here many times a
  // frame, all on the renderer's thread (the main one). Not a buffer of the
  // thread itself: the first use of one registers its destructor with the C
  // library, which ends the process when it has no memory for that.
  static std::vector<TScreenVertex> vertices;
  vertices.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    vertices[i] = {points[i].x,       points[i].y, points[i].z, points[i].rhw,
                   points[i].diffuse, 0,           0.0f,        0.0f};
  }
  renderer.DrawVertices(
      static_cast<host::display::raster::PrimitiveType>(primitiveType),
      TVertexSet::CreateFormat3(vertices.data(), static_cast<uint32_t>(vertices.size())));
}

TRect RendererScreenRect(const TRenderer& renderer) {
  TRect rect;
  renderer.GetScreenRect(rect);
  return rect;
}

void ClearRendererTexture(TRenderer& renderer) { renderer.SetTexture(nullptr); }
