/*
 * Turns a texture into the quad that shows it. SpriteQuadImage finds the part of the surface to
 * cut out, and DrawSpriteTexture builds the quad from it and draws only if both steps succeed.
 */
#include "framework/scene/sprites/sprite_quad.h"

#include "core/render/anim/tanimated_texture.h"
#include "core/render/texture/ttexture.h"
#include "framework/scene/scene_renderer.h"

bool SpriteQuadImage(const TTexture& texture, VQuadImage& out) {
  int32_t paddedWidth = 0, paddedHeight = 0;
  texture.GetPaddedSize(paddedWidth, paddedHeight);
  // The surface size includes padding but the source rectangle below does not: a 100x60 image on a
  // 128x64 surface is cut as 0, 0, 100, 60.
  out.surfaceSize = {static_cast<float>(paddedWidth), static_cast<float>(paddedHeight)};
  if (texture.IsKindOf(TAnimatedTexture::TypeId())) {
    const auto& animation = static_cast<const TAnimatedTexture&>(texture);
    const int32_t frame = animation.GetCurrentFrame();
    if (frame < 0 || frame >= animation.GetFrameCount()) return false;
    out.source = animation.GetFrameSourceRect(frame);
    out.placement = animation.GetFrameRect(frame);
    return true;
  }
  out.source = {0, 0, texture.GetWidth(), texture.GetHeight()};
  // Clears a frame rectangle left over when the caller reuses `out`.
  out.placement.reset();
  return true;
}

void DrawSpriteTexture(ISceneRenderer& renderer, const std::shared_ptr<TTexture>& texture, const VDrawSpec& state) {
  if (!texture) return;
  VQuadImage image;
  VSceneQuadDraw quad;
  if (SpriteQuadImage(*texture, image) && VSceneQuads::BuildTextureQuad(image, state, quad))
    renderer.DrawQuad(quad, texture);
}
