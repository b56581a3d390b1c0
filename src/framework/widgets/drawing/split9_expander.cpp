/*
 * Cuts an image into nine parts by four margins and draws them as three vertical strips. Layout
 * works out where the image lies on its texture's surface, BuildStrips turns that and the target
 * size into vertices, and the renderer gets one quad per strip. BuildStrips needs no renderer or
 * texture, so the geometry can be worked out by itself. The margins set by the constructor or
 * Apply are the only state, and drawing does not change them.
 */
#include "framework/widgets/drawing/split9_expander.h"

#include <algorithm>
#include <cmath>

#include "core/render/anim/animated_texture.h"
#include "core/render/texture/texture.h"
#include "framework/core/binding/lua_table.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/widgets/table_elements.h"

namespace {

// How far two margins may show: 1, or less when the target is smaller than
// both together. A zero sum (no margins) leaves them whole.
float MarginScale(float target, float marginSum) {
  // A target of 30 with margins adding up to 40 gives 0.75, and a target of 100 gives 2.5, which
  // is held to 1. Dividing by a zero sum gives infinity or NaN, which the finite test catches.
  const float scale = target / marginSum;
  return std::isfinite(scale) ? std::min(1.0f, scale) : 1.0f;
}

}  // namespace

// A "split9" table takes precedence: the early return means the separate keys are not read at all.
// Its elements are counted from 1, as in Lua.
void VSplit9Expander::Apply(const VLuaTable& table) {
  if (const std::shared_ptr<VLuaTable> split = table.GetTable("split9", false); split && split->IsTable()) {
    mTopLeft.x = VTableElements::FloatAt(split.get(), 1, mTopLeft.x);
    mTopLeft.y = VTableElements::FloatAt(split.get(), 2, mTopLeft.y);
    mBottomRight.x = VTableElements::FloatAt(split.get(), 3, mBottomRight.x);
    mBottomRight.y = VTableElements::FloatAt(split.get(), 4, mBottomRight.y);
    return;
  }
  mTopLeft.x = table.GetFloat("x1", mTopLeft.x);
  mTopLeft.y = table.GetFloat("y1", mTopLeft.y);
  mBottomRight.x = table.GetFloat("x2", mBottomRight.x);
  mBottomRight.y = table.GetFloat("y2", mBottomRight.y);
}

bool VSplit9Expander::BuildStrips(const ImageSize& image, float width, float height, const VDrawSpec& drawState,
                                  Strips& out) const {
  // The comparisons are written as negated "greater than" so that NaN is refused along with zero
  // and negative values.
  if (!(image.surfaceWidth > 0.0f) || !(image.surfaceHeight > 0.0f) || !(drawState.tint.a > 0.0f)) return false;
  float texW = image.width;
  float texH = image.height;
  TVec2 uvMin(image.left / image.surfaceWidth, image.top / image.surfaceHeight);
  TVec2 uvMax((image.left + texW) / image.surfaceWidth, (image.top + texH) / image.surfaceHeight);
  // The source rectangle counts from the image's own corner, so the image's place on the surface
  // is added. With an image at 64 on a surface 128 wide, a source from 8 to 24 runs from 72/128 =
  // 0.5625 to 88/128 = 0.6875, and texW becomes 16.
  if (drawState.HasFlag(DrawFlag::kSourceRect)) {
    const TRect source = drawState.GetSourceRect();
    const TVec2 imageMax = uvMax;
    uvMin = TVec2(
        std::min(imageMax.x, (image.left + static_cast<float>(source.left)) / image.surfaceWidth),
        std::min(imageMax.y, (image.top + static_cast<float>(source.top)) / image.surfaceHeight));
    uvMax = TVec2(
        std::min(imageMax.x, (image.left + static_cast<float>(source.right)) / image.surfaceWidth),
        std::min(imageMax.y,
                 (image.top + static_cast<float>(source.bottom)) / image.surfaceHeight));
    texW = std::min(texW, static_cast<float>(source.right - source.left));
    texH = std::min(texH, static_cast<float>(source.bottom - source.top));
  }
  const TVec2 uvSize = uvMax - uvMin;
  TVec2 centre(width / 2.0f, height / 2.0f);
  if (drawState.HasFlag(DrawFlag::kCenter)) centre = TVec2(drawState.centre.x, drawState.centre.y);

  const float x1 = mTopLeft.x, y1 = mTopLeft.y, x2 = mBottomRight.x, y2 = mBottomRight.y;
  // For a whole image 100 wide that fills its surface, margins of 20 and a target of 30, kx is
  // 0.75. The left column is then 15 wide and ends at u 0.15, and the right one starts at 0.85, so
  // the corners keep their natural scale and the middle has no width.
  const float kx = MarginScale(width, x1 + x2);
  const float ky = MarginScale(height, y1 + y2);
  const float leftU = uvMin.x + (x1 / texW) * uvSize.x * kx;
  const float rightU = uvMin.x + (1.0f - (x2 / texW) * kx) * uvSize.x;
  // Inner columns appear twice because neighbouring strips do not share vertices. At a width of
  // 200 with margins of 20 the values are 0, 20, 20, 180, 180, 200.
  const float columnX[6] = {0.0f, x1 * kx, x1 * kx, width - x2 * kx, width - x2 * kx, width};
  const float columnU[6] = {uvMin.x, leftU, leftU, rightU, rightU, uvMax.x};
  const float rowY[4] = {0.0f, y1 * ky, height - y2 * ky, height};
  const float rowV[4] = {uvMin.y, uvMin.y + (y1 / texH) * uvSize.y * ky,
                         uvMin.y + (1.0f - (y2 / texH) * ky) * uvSize.y, uvMax.y};

  const uint32_t diffuse = TColorF(drawState.tint.r, drawState.tint.g, drawState.tint.b, drawState.tint.a).ToColor().Value();
  for (int strip = 0; strip < 3; ++strip) {
    VSceneQuadDraw& quad = out[strip];
    // Starts from a fresh quad so that nothing from an earlier use of the caller's array stays in
    // it.
    quad = VSceneQuadDraw();
    quad.blend = drawState.RendererBlend();
    quad.vertexCount = 8;
    for (int row = 0; row < 4; ++row) {
      for (int side = 0; side < 2; ++side) {
        const int column = 2 * strip + side;
        // The centre is subtracted before the transform, so rotation and scaling act about that
        // point.
        const TVec3 p = TMatrix4::TransformPoint(
            TVec3(columnX[column] - centre.x, rowY[row] - centre.y, 0.0f), drawState.transform);
        // Vertices run row by row, left then right: strip 1, row 2, right side is vertex 5 and
        // uses column 3.
        quad.screenVertices[2 * row + side] = {p.x, p.y, p.z, VSceneQuads::kScreenW, diffuse, 0u, columnU[column],
                                               rowV[row]};
      }
    }
  }
  return true;
}

void VSplit9Expander::Layout(ISceneRenderer* renderer, const std::shared_ptr<TTexture>& texture, float width,
                             float height, const VDrawSpec& drawState) const {
  if (!renderer || !texture) return;
  int32_t surfaceWidth = 0;
  int32_t surfaceHeight = 0;
  // Texture coordinates are fractions of the padded surface, not of the image: an image 100 wide
  // on a surface of 128 ends at 0.78125.
  texture->GetPaddedSize(surfaceWidth, surfaceHeight);
  ImageSize image{static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()),
                  static_cast<float>(surfaceWidth), static_cast<float>(surfaceHeight)};
  if (texture->IsKindOf(TAnimatedTexture::TypeId())) {
    const auto& animation = static_cast<const TAnimatedTexture&>(*texture);
    const TRect frame = animation.GetFrameSourceRect(animation.GetCurrentFrame());
    if (frame.right <= frame.left || frame.bottom <= frame.top) return;
    image.left = static_cast<float>(frame.left);
    image.top = static_cast<float>(frame.top);
    // The subtraction is done in 64 bits so that extreme frame edges cannot overflow it.
    image.width = static_cast<float>(int64_t{frame.right} - frame.left);
    image.height = static_cast<float>(int64_t{frame.bottom} - frame.top);
  }
  Strips strips;
  if (!BuildStrips(image, width, height, drawState, strips)) return;
  for (const VSceneQuadDraw& strip : strips) renderer->DrawQuad(strip, texture);
}
