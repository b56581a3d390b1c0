/*
 * Draws plain rectangles, frames and whole textures by turning each into one VSceneQuadDraw, which
 * VSceneQuads fills in and the renderer then draws. A quad is drawn only when its builder returns
 * true, and a null renderer makes each call do nothing. Fills and frames pass no texture.
 */
#include "framework/widgets/widget_drawing.h"

#include "core/render/texture/ttexture.h"
#include "framework/scene/controller/scene_quads.h"
#include "framework/scene/scene_renderer.h"

void VWidgetDrawing::FillRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                              const VDrawSpec& drawSpec) {
  VSceneQuadDraw quad;
  if (renderer && VSceneQuads::BuildFillRect(rect, colour, drawSpec, quad)) renderer->DrawQuad(quad, nullptr);
}

void VWidgetDrawing::DrawFrameRect(ISceneRenderer* renderer, const TRect& rect, const TColorF& colour,
                                   const VDrawSpec& drawSpec, int32_t width, bool inside) {
  VSceneQuadDraw quad;
  if (renderer && VSceneQuads::BuildFrameRect(rect, colour, drawSpec, width, inside, quad))
    renderer->DrawQuad(quad, nullptr);
}

void VWidgetDrawing::DrawTextureQuad(ISceneRenderer* renderer, const std::shared_ptr<TTexture>& texture,
                                     const VDrawSpec& drawSpec) {
  if (!renderer || !texture) return;
  int32_t paddedWidth = 0;
  int32_t paddedHeight = 0;
  // The surface can be larger than the image: a 100 x 60 image padded to 128 x 64 gives the source
  // (0, 0, 100, 60), which covers 100/128 of the surface's width.
  texture->GetPaddedSize(paddedWidth, paddedHeight);
  VQuadImage image;
  image.source = TRect(0, 0, texture->GetWidth(), texture->GetHeight());
  image.surfaceSize = TVec2(static_cast<float>(paddedWidth), static_cast<float>(paddedHeight));
  VSceneQuadDraw quad;
  if (VSceneQuads::BuildTextureQuad(image, drawSpec, quad)) renderer->DrawQuad(quad, texture);
}
