#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/math/matrix4.h"
#include "base/math/rect.h"

// What the content classes (meshes and the vector rasteriser today; textures,
// text and sprites as they join) need from the renderer: its current transforms and screen rectangle,
// and indexed drawing of vertices held in system memory. The renderer front
// end implements it; tests record the calls with a fake.

// A lit, textured vertex: position, normal, texture coordinates (eight f32),
// the layout of the renderer's vertex format 0.
struct TLitVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float nx = 0.0f, ny = 0.0f, nz = 0.0f;
  float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(TLitVertex) == 32, "vertex format 0 is eight floats");

// A transformed, lit vertex: screen position, depth, reciprocal w, diffuse
// and specular colours (0xAARRGGBB), the layout of vertex format 3.
struct TScreenVertex {
  float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 0.0f;
  uint32_t diffuse = 0;
  uint32_t specular = 0;
};
static_assert(sizeof(TScreenVertex) == 24, "vertex format 3 is four floats and two colours");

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
