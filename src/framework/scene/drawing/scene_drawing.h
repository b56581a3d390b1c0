#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "framework/scene/nodes/draw_state.h"

class ISceneRenderer;
class TTexture;
struct VSceneEvent;

// What nodes draw their rectangles, outlines and images with during a
// drawing event: each routine builds the quad (VSceneQuads) and hands it to
// the scene renderer.
class VSceneDrawing {
 public:
  // Drawing routines of the nodes, inside a 2-D or 3-D block: a flat
  // rectangle of colour times tint, an outline `thickness` wide inside or
  // around a rectangle, and an image (or the current frame of an animation)
  // centred on the node's origin or placed by its registration point, under
  // the draw state's transform, tint, flips, source rectangle, blend,
  // lighting and snapping. Nothing is drawn for an empty rectangle, a
  // missing texture, a thickness below 1 or an alpha not above 0. The
  // forms taking an event draw with its renderer, and nothing without one.
  static void FillRect(ISceneRenderer& renderer, const TRect& rect, const TColorF& colour,
                       const VDrawSpec& state);
  static void DrawFrameRect(ISceneRenderer& renderer, const TRect& rect, const TColorF& colour,
                            const VDrawSpec& state, int32_t thickness, bool inside);
  static void DrawTextureQuad(ISceneRenderer& renderer, const std::shared_ptr<TTexture>& texture,
                              const VDrawSpec& state);
  static void FillRect(const VSceneEvent& event, const TRect& rect, const TColorF& colour,
                       const VDrawSpec& state);
  static void DrawFrameRect(const VSceneEvent& event, const TRect& rect, const TColorF& colour,
                            const VDrawSpec& state, int32_t thickness, bool inside);
  static void DrawTextureQuad(const VSceneEvent& event, const std::shared_ptr<TTexture>& texture,
                              const VDrawSpec& state);
};
