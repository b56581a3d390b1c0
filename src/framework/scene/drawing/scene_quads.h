#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/math/color_f.h"
#include "base/math/matrix3.h"
#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/render/display/vertex_set.h"
#include "framework/scene/nodes/draw_state.h"

// What a textured quad is cut from: the image's rectangle in its surface
// ((0, 0, width, height), or the current frame's of an animation), the
// surface's padded size, and for an animation frame the rectangle it is
// placed at in the node's units.
struct VQuadImage {
  TRect source;
  TVec2 surfaceSize;
  std::optional<TRect> placement;
};

// One draw of the scene's flat rectangles, outlines and textured quads, ready
// for the renderer: either lit vertices drawn under the draw state's
// transform with a material of one colour, or screen vertices already
// transformed (world transform identity), optionally indexed.
struct VSceneQuadDraw {
  enum class Primitive { kTriangleStrip, kLineStrip };

  Primitive primitive = Primitive::kTriangleStrip;
  bool lit = false;
  std::array<TLitVertex, 4> litVertices{};
  std::array<TColoredVertex, 8> screenVertices{};
  uint32_t vertexCount = 0;
  std::array<uint16_t, 10> indices{};
  uint32_t indexCount = 0;  // 0: not indexed
  TColorF material;         // lit form: diffuse, ambient and specular
  TMatrix4 world;           // lit form: the draw state's transform
  int8_t blend = -1;        // the renderer's blend mode; -1 keeps the current one
};

// Builds the scene's drawing primitives under a draw state (tint, transform,
// flips, source rectangle, registration point, lighting and snapping). Each
// builder answers false when there is nothing to draw: an empty rectangle, a
// thickness below 1, or a draw state whose alpha is not above 0.
class VSceneQuads {
 public:
  // The screen vertices' fourth value, which the renderer reads as 1/w.
  static constexpr float kScreenW = -0.5f;

  // A rectangle filled with the colour times the tint.
  static bool BuildFillRect(const TRect& rect, const TColorF& colour, const VDrawSpec& drawState, VSceneQuadDraw& out);
  // A rectangle's outline `thickness` wide, inside it or around it.
  static bool BuildFrameRect(const TRect& rect, const TColorF& colour, const VDrawSpec& drawState, int32_t thickness,
                             bool inside, VSceneQuadDraw& out);
  // An image centred on the node's origin (or placed by the registration
  // point, or by the animation frame), cut by the source rectangle.
  static bool BuildTextureQuad(const VQuadImage& image, const VDrawSpec& drawState, VSceneQuadDraw& out);

  // The matrix that maps screen points back into the coordinates of a node
  // whose transform is `transform`. A transform without an inverse (a node
  // scaled to zero) answers the zero matrix, which maps every point to the
  // origin.
  static TMatrix3 ScreenToNodeMatrix(const TMatrix4& transform);
  // Component-wise product of two colours.
  static TColorF ColourProduct(const TColorF& a, const TColorF& b);
};
