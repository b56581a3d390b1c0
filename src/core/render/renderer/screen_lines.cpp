#include "core/render/renderer/screen_lines.h"

#include <vector>

#include "core/render/renderer/renderer.h"

void DrawScreenPrimitives(TRenderer& renderer, int primitiveType,
                          std::span<const TScreenPoint> points) {
  // Kept from one call to the next on each thread: text and lines come here
  // many times a frame.
  thread_local std::vector<TScreenVertex> vertices;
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
