// The scene hands a sprite's quad to the rasteriser as a four-corner fan
// (which an axis-aligned rectangle draws in one piece); the pixels must be
// those of the two-triangle strip the quad stands for, whatever its place,
// scale, turn, flip and filter.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/render/display/vertex_set.h"
#include "framework/scene/drawing/scene_quads.h"
#include "host/display/raster/raster_types.h"
#include "sprite_fixture.h"

namespace {

// One row of the table below. The scale goes to both axes, the rotation is in radians, and flip
// mirrors left to right, never top to bottom.
struct Placement {
  const char* name;
  float x, y, scale, rotation;
  bool flip;
  TTextureFilter filter;
};

class SpriteQuadTest : public SpriteFixture {
 protected:
  // A 16 x 16 image of varied colours with a soft, partly transparent edge.
  std::shared_ptr<TTexture> Image() {
    AddPng("varied.png", 16, 16, [](int x, int y) {
      const uint32_t edge = static_cast<uint32_t>(std::min({x, y, 15 - x, 15 - y}));
      // The distance to the nearest border runs from 0 to 7, so alpha is 60 on the border, 110 one
      // pixel in, and reaches the cap of 255 from the fifth ring on (60 + 4 x 50 = 260).
      const uint32_t alpha = std::min(255u, 60u + edge * 50u);
      return alpha << 24 | static_cast<uint32_t>(x * 16) << 16 |
             static_cast<uint32_t>(y * 16) << 8 | static_cast<uint32_t>((x * y) & 0xFF);
    });
    return TTexture::Get(*context, "varied.png", 0);
  }

  void FillBackground() {
    renderer->FillRect(TRect(0, 0, kDisplaySide, kDisplaySide), TColorF(0.2f, 0.4f, 0.6f, 1));
  }

  std::vector<uint32_t> Pixels() {
    return renderer->Display().Context().GetBackBuffer()->ReadArgb();
  }

  // The sprite's quad drawn as the strip its builder makes.
  void DrawStrip(const VSprite& sprite) {
    VQuadImage image;
    const std::shared_ptr<TTexture> texture = sprite.GetTexture();
    // The source rectangle covers the picture itself, while the surface size is the padded one;
    // mixing them up would sample the wrong texels of a padded texture.
    image.source = {0, 0, texture->GetWidth(), texture->GetHeight()};
    int32_t paddedWidth = 0, paddedHeight = 0;
    texture->GetPaddedSize(paddedWidth, paddedHeight);
    image.surfaceSize = {static_cast<float>(paddedWidth), static_cast<float>(paddedHeight)};
    VSceneQuadDraw quad;
    // A failed assertion here leaves this helper but not the test, which goes on to compare the
    // pixels.
    ASSERT_TRUE(VSceneQuads::BuildTextureQuad(image, sprite.DrawSpec().Combine(VDrawSpec()), quad));
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->SetTexture(texture);
    // The vertices are already in screen coordinates, so no placement may be added to them here.
    renderer->SetWorldTransform(TMatrix4());
    renderer->DrawVertices(host::display::raster::PrimitiveType::TRIANGLESTRIP,
                           TVertexSet::CreateFormat2(quad.screenVertices.data(), 4));
    renderer->End2d();
    renderer->EndDraw(false);
  }
};

TEST_F(SpriteQuadTest, TheFanDrawsTheStripsPixels) {
  const Placement cases[] = {
      {"whole pixels, unscaled, point", 20, 30, 1.0f, 0.0f, false, TTextureFilter::kPoint},
      {"whole pixels, unscaled, bilinear", 20, 30, 1.0f, 0.0f, false, TTextureFilter::kLinear},
      {"half pixels, bilinear", 20.5f, 30.5f, 1.0f, 0.0f, false, TTextureFilter::kLinear},
      {"scaled up, bilinear", 31.3f, 29.7f, 2.37f, 0.0f, false, TTextureFilter::kLinear},
      {"scaled down, bilinear", 31.3f, 29.7f, 0.63f, 0.0f, false, TTextureFilter::kLinear},
      {"scaled twice, point", 32, 32, 2.0f, 0.0f, false, TTextureFilter::kPoint},
      {"flipped, bilinear", 25.25f, 33.0f, 1.4f, 0.0f, true, TTextureFilter::kLinear},
      {"turned, bilinear", 30.2f, 31.9f, 1.8f, 0.7f, false, TTextureFilter::kLinear},
      {"turned a quarter, point", 30, 30, 1.5f, 1.5707964f, false, TTextureFilter::kPoint},
      {"turned and flipped, bilinear", 33.6f, 28.1f, 2.2f, 4.1f, true, TTextureFilter::kLinear},
      {"past the edge, bilinear", 2.4f, 60.3f, 1.7f, 0.3f, false, TTextureFilter::kLinear},
  };
  const std::shared_ptr<TTexture> texture = Image();
  ASSERT_TRUE(texture);
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    // Set once for both drawings, so that fan and strip are sampled alike.
    renderer->SetTextureFilter(c.filter);
    auto sprite = AddSprite(texture, 0, 0);
    sprite->SetMatrix(c.x, c.y, c.scale, c.scale, c.rotation);
    sprite->SetFlip(c.flip, false);
    FillBackground();
    // Kept to prove that the scene drew something: without it, two pictures of bare background
    // would pass as equal.
    const std::vector<uint32_t> background = Pixels();
    DrawScene();
    const std::vector<uint32_t> fan = Pixels();
    EXPECT_NE(fan, background);
    // The fan must be painted over first, because the sprite's partly transparent edge would
    // otherwise blend with its own earlier drawing.
    FillBackground();
    DrawStrip(*sprite);
    const std::vector<uint32_t> strip = Pixels();
    EXPECT_EQ(fan, strip);
    // Otherwise the next placement's scene would still contain this sprite, while its strip would
    // not.
    root->RemoveChild(sprite);
  }
}

}  // namespace
