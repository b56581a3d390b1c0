/*
 * Checks the pointers that widgets hand in and passes each call on to the scene's drawing
 * routines, which take the renderer by reference.
 */
#include "framework/widgets/drawing/widget_drawing.h"

#include "framework/scene/drawing/scene_drawing.h"

void VWidgetDrawing::FillRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                              const VDrawSpec& drawState) {
  if (renderer) VSceneDrawing::FillRect(*renderer, rect, colour, drawState);
}

void VWidgetDrawing::DrawFrameRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                                   const VDrawSpec& drawState, int32_t width, bool inside) {
  if (renderer) VSceneDrawing::DrawFrameRect(*renderer, rect, colour, drawState, width, inside);
}

void VWidgetDrawing::DrawTextureQuad(ISceneRenderer* renderer, const std::shared_ptr<TTexture>& texture,
                                     const VDrawSpec& drawState) {
  // The texture is tested too, because it travels on as a shared pointer and would otherwise
  // arrive empty.
  if (renderer && texture) VSceneDrawing::DrawTextureQuad(*renderer, texture, drawState);
}
