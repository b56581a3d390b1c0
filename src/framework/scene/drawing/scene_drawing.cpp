/*
 * Turns a node's request for a filled rectangle, an outline or an image into one VSceneQuadDraw
 * and hands it to the scene renderer. VSceneQuads does the geometry and answers false when there
 * is nothing to draw, and then no renderer call is made. The image path first reads the texture's
 * sizes or, for an animation, the current frame's rectangles. The forms taking an event only check
 * for its renderer and forward to the others.
 */
#include "framework/scene/drawing/scene_drawing.h"

#include "core/render/anim/animated_texture.h"
#include "core/render/texture/texture.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/scene_event.h"

void VSceneDrawing::FillRect(ISceneRenderer& renderer, const TRect& rect, const TColorF& colour,
                             const VDrawSpec& state) {
  VSceneQuadDraw quad;
  if (VSceneQuads::BuildFillRect(rect, colour, state, quad)) renderer.DrawQuad(quad, nullptr);
}

void VSceneDrawing::DrawFrameRect(ISceneRenderer& renderer, const TRect& rect,
                                  const TColorF& colour, const VDrawSpec& state, int32_t thickness,
                                  bool inside) {
  VSceneQuadDraw quad;
  if (VSceneQuads::BuildFrameRect(rect, colour, state, thickness, inside, quad))
    renderer.DrawQuad(quad, nullptr);
}

void VSceneDrawing::DrawTextureQuad(ISceneRenderer& renderer,
                                    const std::shared_ptr<TTexture>& texture,
                                    const VDrawSpec& state) {
  if (!texture) return;
  VQuadImage image;
  // The source uses the image's own size and the divisor is the padded size: a 100 by 60 image in
  // a 128 by 64 surface ends at u = 100 / 128 = 0.78125, so the padding is not drawn.
  image.source = {0, 0, texture->GetWidth(), texture->GetHeight()};
  int32_t paddedWidth = 0, paddedHeight = 0;
  texture->GetPaddedSize(paddedWidth, paddedHeight);
  image.surfaceSize = {static_cast<float>(paddedWidth), static_cast<float>(paddedHeight)};
  if (texture->IsKindOf(TAnimatedTexture::TypeId())) {
    const auto& animation = static_cast<const TAnimatedTexture&>(*texture);
    // The frame number is read once so that the cut and the placement belong to the same frame.
    const int32_t frame = animation.GetCurrentFrame();
    image.source = animation.GetFrameSourceRect(frame);
    image.placement = animation.GetFrameRect(frame);
  }
  VSceneQuadDraw quad;
  if (VSceneQuads::BuildTextureQuad(image, state, quad)) renderer.DrawQuad(quad, texture);
}

void VSceneDrawing::FillRect(const VSceneEvent& event, const TRect& rect, const TColorF& colour,
                             const VDrawSpec& state) {
  if (event.renderer != nullptr) FillRect(*event.renderer, rect, colour, state);
}

void VSceneDrawing::DrawFrameRect(const VSceneEvent& event, const TRect& rect,
                                  const TColorF& colour, const VDrawSpec& state, int32_t thickness,
                                  bool inside) {
  if (event.renderer != nullptr)
    DrawFrameRect(*event.renderer, rect, colour, state, thickness, inside);
}

void VSceneDrawing::DrawTextureQuad(const VSceneEvent& event,
                                    const std::shared_ptr<TTexture>& texture,
                                    const VDrawSpec& state) {
  if (event.renderer != nullptr) DrawTextureQuad(*event.renderer, texture, state);
}
