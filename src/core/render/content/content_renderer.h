#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "core/render/display/vertex_set.h"

// What the content classes (meshes and the vector rasteriser today; textures,
// text and sprites as they join) need from the renderer: its current transforms and screen
// rectangle, and indexed drawing of vertices held in system memory. The renderer front end
// implements it; tests record the calls with a fake.

// The vertices are the display's 32-byte records: TLitVertex (position,
// normal, texture coordinates; format 0) and TScreenVertex (screen position,
// 1/w, diffuse and specular colours, texture coordinates; format 3).

// The pixels of a locked texture: rows of 32-bit pixels, bytes blue, green,
// red, alpha; pitch in bytes.
struct TPixelTarget {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
};

enum class TPrimitiveType : int32_t {
  PointList = 1,
  LineList = 2,
  LineStrip = 3,
  TriangleList = 4,
  TriangleStrip = 5,
  TriangleFan = 6,
};

class IContentRenderer {
 public:
  virtual ~IContentRenderer() = default;

  // The transforms in force for the next draw.
  virtual TMatrix4 GetProjectionTransform() const = 0;
  virtual TMatrix4 GetViewTransform() const = 0;
  virtual TMatrix4 GetWorldTransform() const = 0;
  // The rectangle of the screen in pixels.
  virtual TRect GetScreenRect() const = 0;
  // Draws `indices` into `vertices` with the current states; the arrays are
  // read during the call only (no copy is kept).
  virtual void DrawIndexedVertices(TPrimitiveType type, std::span<const TLitVertex> vertices,
                                   std::span<const uint16_t> indices) = 0;
  // Draws already transformed vertices with the current states.
  virtual void DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> vertices) = 0;
  // Deselects the texture, so that what follows is drawn in plain colours.
  virtual void ClearTexture() = 0;
};
