#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "framework/scene/nodes/draw_state.h"

class ISceneRenderer;
class TTexture;

// The flat rectangles, outlines and image quads that widgets draw: the scene
// window's drawing routines on the drawing pass's renderer. Each draws
// nothing without a renderer or when there is nothing to draw.
class VWidgetDrawing {
 public:
  static void FillRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                       const VDrawSpec& drawState);
  static void DrawFrameRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                            const VDrawSpec& drawState, int32_t width, bool inside);
  // The texture's whole image as one quad, centred on the origin unless the
  // drawing state gives a centre.
  static void DrawTextureQuad(ISceneRenderer* renderer, const std::shared_ptr<TTexture>& texture,
                              const VDrawSpec& drawState);
};
