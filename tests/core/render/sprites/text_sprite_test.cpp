/*
 * Checks TTextSprite: where its flags put the anchor, how its text follows a draw record, and how
 * hits and links are found. Make creates sprites on the fixture's context, and the drawing tests
 * measure the result by the extent of the ink and its peak green level instead of comparing glyph
 * pixels. Text is drawn both to the back buffer and into a render target, and each needs an open
 * 2-D block. Bounds for hit tests come from the sprite's texture, while links are looked up in the
 * text layout.
 */
#include "core/render/sprites/text_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/render/text/text_layout.h"
#include "sprite_fixture.h"

namespace {

TSpriteDrawParams At(float x, float y) {
  TSpriteDrawParams record;
  record.matrix.m[2][0] = x;
  record.matrix.m[2][1] = y;
  return record;
}

class TextSpriteTest : public SpriteFixture {
 protected:
  // Width and height are those of the layout's box, which the anchor is computed from, not the
  // extent of the drawn text.
  std::shared_ptr<TTextSprite> Make(uint32_t width, uint32_t height, uint32_t flags,
                                    const TColorF& colour = TColorF(1, 1, 1, 1)) {
    return TTextSprite::Create(*sprites, width, height, flags, nullptr, 16, colour, 0);
  }
  // The brightest green level of the last frame.
  uint32_t BrightestGreen() {
    // The black background adds no green, so for white or green text the peak shows the alpha it
    // was drawn with.
    uint32_t green = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        green = std::max(green, (BackBufferPixel(x, y) >> 8) & 0xFF);
    return green;
  }
};

TEST_F(TextSpriteTest, FlagsPlaceTheAnchor) {
  struct Case {
    uint32_t width, height, flags;
    float x, y;
  };
  // Centring wins when both flags of an axis are set: 200 / 2 = 100 across despite kTextRight, and
  // 50 / 2 = 25 down despite kTextBottom.
  const Case cases[] = {
      {200, 50, kTextCenter | kTextRight, 100, 0},
      {200, 50, kTextRight, 200, 0},
      {200, 50, kTextBottom, 0, 50},
      {200, 50, kTextVCenter | kTextBottom, 0, 25},
  };
  for (const Case& c : cases) {
    auto sprite = Make(c.width, c.height, c.flags);
    EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().x, c.x) << c.flags;
    EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().y, c.y) << c.flags;
  }
  auto sprite = Make(200, 50, kTextCenter);
  // A new size must move the anchor, to 300 / 2 = 150, and reach the layout as well.
  sprite->SetSize(300, 40);
  EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().x, 150.0f);
  EXPECT_EQ(sprite->Layout().GetWidth(), 300);
}

TEST_F(TextSpriteTest, CreateWithoutFlagsOrFontKeepsTheDefaults) {
  auto sprite = TTextSprite::Create(*sprites, 100, 20, 0, "", 12, TColorF(1, 0, 0, 1), 0);
  EXPECT_EQ(sprite->Layout().GetFlags(), 0u);
  // The empty font name passed to Create is not stored; the layout keeps its default name.
  EXPECT_EQ(sprite->Layout().GetFontName(), TString("__DEFAULT"));
  EXPECT_EQ(sprite->Layout().GetFontSize(), 12);
  EXPECT_EQ(sprite->GetColor(), TColorF(1, 0, 0, 1));
  EXPECT_STREQ(sprite->GetClassName(), "TTextSprite");
  EXPECT_TRUE(sprite->IsKindOf(TSprite::TypeId()));
  EXPECT_TRUE(sprite->IsKindOf(TTextSprite::TypeId()));
  EXPECT_FALSE(TSprite(*sprites, 0).IsKindOf(TTextSprite::TypeId()));
}

// Drawn on the display through the renderer: the text follows the record's
// position, turn, scale and alpha, and keeps the layout's colour.
TEST_F(TextSpriteTest, TextFollowsTheRecordsTurnScaleAndAlpha) {
  // The box is tall enough for the line at 1.5 times its size: lines are
  // clipped to the box's height times nothing (the height is not scaled).
  auto sprite = Make(60, 40, 0, TColorF(0, 1, 0, 1));
  sprite->SetText("Wide");
  Frame([&] { sprite->Draw(At(4, 4), 0); });
  const TRect plain = InkBox();
  EXPECT_GE(plain.left, 4);
  EXPECT_GE(plain.top, 4);
  // The line has to be clearly wider than it is high, or the comparison after the turn could not
  // tell the directions apart.
  EXPECT_GT(plain.Width(), 2 * plain.Height());
  EXPECT_EQ(BrightestGreen(), 255u);

  TSpriteDrawParams turned;
  turned.matrix = TMatrix3::RotationMatrix(static_cast<float>(M_PI) / 2);
  turned.matrix.Scale(1.5f);
  // The position is written after the turn and the scale, so neither of them can alter it.
  turned.matrix.m[2][0] = 40;
  turned.matrix.m[2][1] = 2;
  turned.alpha = 0.5f;
  // Red has no green part, so tinting the text with it would bring the green level to 0.
  turned.colour = TColorF(1, 0, 0, 1);
  Frame([&] { sprite->Draw(turned, 0); });
  EXPECT_NEAR(sprite->Layout().RotationSin(), 1.0f, 1e-5f);
  const TRect big = InkBox();
  EXPECT_GT(big.Height(), 2 * big.Width()) << "the text runs downwards";
  // Turned by 90 degrees, the plain width becomes the height, times 1.5, with 3 pixels allowed for
  // rasterising.
  EXPECT_NEAR(big.Height(), 1.5 * plain.Width(), 3);
  EXPECT_LE(big.right, 40) << "turned about the box's corner";
  EXPECT_NEAR(BrightestGreen(), 128u, 2u) << "half the layout's alpha; the record's colour unused";

  const TRect bounds = sprite->GetTextBounds(turned);
  const TRect unscaled = sprite->GetTextBounds(TSpriteDrawParams());
  // The text bounds take the record's scale but not its turn: width is still compared with width.
  EXPECT_NEAR(bounds.Width(), 1.5 * unscaled.Width(), 2);
}

// How the text widgets keep a text: drawn into a render target's texture.
TEST_F(TextSpriteTest, DrawsIntoARenderTargetOpenOnTheDisplay) {
  auto sprite = Make(60, 20, 0);
  sprite->SetText("Into");
  const std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(*context, 40, 20, true);
  ASSERT_TRUE(target);
  // BeginRenderTarget takes the place of BeginDraw as the outer block that Begin2d requires.
  ASSERT_TRUE(renderer->BeginRenderTarget(target, TRenderTargetMode::kColourPass));
  ASSERT_TRUE(renderer->Begin2d());
  sprite->Draw(At(0, 0), 0);
  renderer->End2d();
  renderer->EndRenderTarget();

  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // Locked only once the target's block has ended; the pitch counts pixels, as it indexes a
  // uint32_t array directly.
  ASSERT_TRUE(target->Lock(&pixels, &pitch));
  int inked = 0;
  uint32_t brightest = 0;
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t green = (pixels[y * pitch + x] >> 8) & 0xFF;
      // Counts pixels lit to more than half, so a few stray or faint ones cannot pass for text.
      inked += green > 128 ? 1 : 0;
      brightest = std::max(brightest, green);
    }
  }
  target->Unlock();
  EXPECT_EQ(brightest, 255u);
  EXPECT_GT(inked, 20);
}

// Text on the display scales its size by the viewport scale only in an
// embedded game, and then by the active scale.
TEST_F(TextSpriteTest, OnlyAnEmbeddedGamesTextScalesWithTheViewport) {
  TDXContext& display = renderer->Display().Context();
  DisplayPlacement placement;
  placement.viewportScale = 2.0f;
  display.SetPlacement(placement);
  ASSERT_TRUE(sprites->DisplayCanvas().has_value());
  // Without the embedded flag the canvas has no scale at all, even though the placement holds 2.
  EXPECT_FALSE(sprites->DisplayCanvas()->viewportScale.has_value());
  placement.embedded = true;
  display.SetPlacement(placement);
  EXPECT_EQ(sprites->DisplayCanvas()->viewportScale, std::optional<float>(2.0f));
  // The active scale replaces the placement's 2 and is not multiplied with it.
  display.SetActiveViewportScale(1.5f);
  EXPECT_EQ(sprites->DisplayCanvas()->viewportScale, std::optional<float>(1.5f));
  display.SetPlacement(DisplayPlacement{});
}

TEST_F(TextSpriteTest, HitTestsUseTheSpritesBoundsNotTheText) {
  auto sprite = Make(200, 40, 0);
  sprite->SetText("Some text");
  // Without a texture nothing is hit, neither by a bounds test nor where the text would lie.
  for (int32_t x : {0, 10, 100}) {
    EXPECT_FALSE(sprite->HitTest(x, 10, TSpriteDrawParams(), 0, 1));
    EXPECT_FALSE(sprite->HitTest(x, 10, TSpriteDrawParams(), -1, 1));
  }
  sprite->SetTexture(Solid(20, 20, 0xFF00FF00));
  // The 20 x 20 texture is centred on the origin and covers -10 to 9, so x 9 is the last column
  // inside and x 10 the first outside.
  EXPECT_TRUE(sprite->HitTest(9, 9, TSpriteDrawParams(), 255, 1)) << "the threshold is not used";
  EXPECT_FALSE(sprite->HitTest(10, 9, TSpriteDrawParams(), 0, 1));
}

TEST_F(TextSpriteTest, LinksAreFoundFromTheAnchor) {
  auto sprite = Make(200, 40, kTextCenter);
  sprite->SetText("<a id='go'>go there</a>");
  // The point less the anchor (100, 0) is looked up in the box, where the
  // centred line straddles x 100.
  EXPECT_EQ(sprite->GetLinkAt(200, 8), TString("go"));
  // 100 - 100 = 0 is the box's left edge, beside the centred line, and a point without a link
  // gives an empty string.
  EXPECT_EQ(sprite->GetLinkAt(100, 8), TString());
}

}  // namespace
