/*
 * Checks how TSprite draws, measures and hit-tests itself together with its children, and how the
 * sprite context keeps count of live sprites. The record passed to Draw, GetBounds or HitTest acts
 * as the parent's and is combined with the sprite's own drawParams. A quad is centred on its
 * position by default, so a 10 x 10 sprite at (20, 20) covers 15 to 24 on both axes. The last
 * argument of those calls limits how deep children take part, and 0 leaves them out.
 */
#include "core/render/sprites/sprite.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sprite_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;

// The translation sits in the third row of the matrix; everything else keeps the record's
// defaults.
TSpriteDrawParams At(float x, float y) {
  TSpriteDrawParams record;
  record.matrix.m[2][0] = x;
  record.matrix.m[2][1] = y;
  return record;
}

class SpriteTest : public SpriteFixture {
 protected:
  // A null texture is allowed and gives a sprite that only groups its children.
  std::shared_ptr<TSprite> Make(int32_t depth, std::shared_ptr<TTexture> texture) {
    auto sprite = std::make_shared<TSprite>(*sprites, depth);
    sprite->SetTexture(std::move(texture));
    return sprite;
  }
};

// A big green child behind the red parent and a small blue one in front,
// all centred on (20, 20): the centre shows blue, a ring red, the rim green.
TEST_F(SpriteTest, ChildrenOfNegativeDepthDrawBeforeTheTexture) {
  auto parent = Make(0, Solid(10, 10, kRed));
  parent->AddChild(Make(2, Solid(4, 4, kBlue)));
  parent->AddChild(Make(-1, Solid(16, 16, kGreen)));
  // The child of depth 2 was added first; sorting brings the one of depth -1 to the front.
  parent->SortChildren();
  EXPECT_EQ(parent->Children().front()->Depth(), -1);

  Frame([&] { parent->Draw(At(20, 20), 1); });
  // Around (20, 20) blue covers 18 to 21, red 15 to 24 and green 12 to 27, so x 20, 23 and 26 each
  // meet a different top layer.
  EXPECT_EQ(BackBufferPixel(20, 20), kBlue);
  EXPECT_EQ(BackBufferPixel(23, 20), kRed);
  EXPECT_EQ(BackBufferPixel(26, 20), kGreen);

  Frame([&] { parent->Draw(At(20, 20), 0); });
  EXPECT_EQ(BackBufferPixel(20, 20), kRed) << "a depth limit of 0 draws the sprite alone";
  EXPECT_EQ(BackBufferPixel(26, 20), kBackground);

  parent->visible = false;
  Frame([&] { parent->Draw(At(20, 20), 1); });
  // InkBox starts with right at -1 and keeps it when no pixel differs from the background.
  EXPECT_EQ(InkBox().right, -1);

  // This shared pointer keeps the child alive after its removal, so its cleared parent can still
  // be checked.
  const auto child = parent->Children().front();
  EXPECT_EQ(child->Parent(), parent.get());
  EXPECT_TRUE(parent->RemoveChild(child));
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_FALSE(parent->RemoveChild(child));
}

TEST_F(SpriteTest, RecordsCombineWithTheParent) {
  auto sprite = Make(0, nullptr);
  sprite->drawParams.matrix.m[2][0] = 5;
  sprite->drawParams.alpha = 0.5f;
  sprite->drawParams.flags = TSpriteDrawParams::kFlipX;
  TSpriteDrawParams parent;
  parent.matrix.Scale(2);
  parent.matrix.m[2][0] = 100;
  parent.alpha = 0.5f;
  parent.flags = TSpriteDrawParams::kFlipX | TSpriteDrawParams::kFlipY;
  parent.blendMode = 2;
  const TSpriteDrawParams combined = sprite->GetCombinedDrawParams(parent);
  // 5 * 2 + 100 = 110; with the parent's transform first it would be 105.
  EXPECT_FLOAT_EQ(combined.matrix.m[2][0], 110.0f) << "the own transform applies first";
  EXPECT_FLOAT_EQ(combined.alpha, 0.25f);
  // Flips cancel in pairs: both records flip X, so only the parent's Y flip remains.
  EXPECT_EQ(combined.flags, static_cast<uint32_t>(TSpriteDrawParams::kFlipY));
  // The sprite has set no blend mode yet, so the parent's is taken.
  EXPECT_EQ(combined.blendMode, 2);

  sprite->drawParams.blendMode = 1;
  EXPECT_EQ(sprite->GetCombinedDrawParams(parent).blendMode, 1) << "a blend mode of its own stays";

  // Textures draw with the renderer's record of the same values.
  const TDrawParams forTexture = combined.ToDrawParams();
  EXPECT_FLOAT_EQ(forTexture.transform.m[2][0], 110.0f);
  EXPECT_FLOAT_EQ(forTexture.alpha, 0.25f);
  EXPECT_EQ(forTexture.flags, TDrawParams::kFlipVertical);
  EXPECT_EQ(forTexture.blend, 2);
}

TEST_F(SpriteTest, BoundsOfTheQuadAndItsChildren) {
  auto parent = Make(0, Solid(10, 10, kRed));
  parent->drawParams = At(50, 20);
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 1), TRect(45, 15, 55, 25));

  auto child = Make(1, Solid(4, 4, kBlue));
  child->drawParams.flags = TSpriteDrawParams::kCentre;
  child->drawParams.centre = TVec2(0, 0);
  child->drawParams.matrix.m[2][0] = 10;
  parent->AddChild(child);
  // Centred on its own corner, the child starts at (50 + 10, 20) and covers 60 to 64 by 20 to 24,
  // which stretches only the right edge of the union.
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 1), TRect(45, 15, 64, 25));
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 0), TRect(45, 15, 55, 25));

  // Turned by 90 degrees, a 10 x 4 quad covers 4 x 10.
  auto bar = Make(0, Solid(10, 4, kRed));
  bar->drawParams.matrix.Rotate(static_cast<float>(M_PI) / 2);
  const TRect turned = bar->GetBounds(At(20, 20), 0);
  EXPECT_EQ(turned.Width(), 4);
  EXPECT_EQ(turned.Height(), 10);

  auto bare = Make(0, nullptr);
  // With neither texture nor children the result is a marker made of kNoBounds and its negative,
  // distinct from an empty rectangle at the origin.
  EXPECT_EQ(
      bare->GetBounds(TSpriteDrawParams(), 1),
      TRect(TSprite::kNoBounds, TSprite::kNoBounds, -TSprite::kNoBounds, -TSprite::kNoBounds));
}

// A 10 x 10 white texture centred on (20, 20): its left half has alpha
// 240, its right half 64.
TEST_F(SpriteTest, HitTestsByBoundsAndByTheAlphaUnderThePoint) {
  auto sprite =
      Make(0, Picture(10, 10, [](int x, int) { return x < 5 ? 0xF0FFFFFFu : 0x40FFFFFFu; }));
  sprite->drawParams = At(20, 20);
  struct Case {
    const char* label;
    // A threshold of -1 tests the bounds only; from 0 up, the alpha under the point must also
    // reach the threshold. At x 17 the alpha is 240, which passes 240 and fails 250; at x 23 it is
    // 64, which passes 64 and fails 200.
    int32_t x, y, threshold;
    bool hit;
  };
  const Case cases[] = {
      {"bounds only inside", 21, 20, -1, true},
      {"left and top edges are inside", 15, 15, -1, true},
      {"right edge is outside", 25, 20, -1, false},
      {"bottom edge is outside", 20, 25, -1, false},
      {"outside the bounds", 10, 20, 0, false},
      {"opaque enough", 17, 20, 240, true},
      {"too clear", 23, 20, 200, false},
      {"clear part against a low threshold", 23, 20, 64, true},
      {"32-bit: 250 stays 250", 17, 20, 250, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sprite->HitTest(c.x, c.y, TSpriteDrawParams(), c.threshold, 1), c.hit) << c.label;
  }

  // The parent record's alpha takes part where the display blends the
  // drawn alpha with the vertices' (as the game asks it to).
  renderer->SetRenderHint("new_render_blend", "1");
  TSpriteDrawParams faded;
  faded.alpha = 0.5f;
  // The alpha of 240 is halved to 120, which lies below 200 but above 100.
  EXPECT_FALSE(sprite->HitTest(17, 20, faded, 200, 1));
  EXPECT_TRUE(sprite->HitTest(17, 20, faded, 100, 1));
}

TEST_F(SpriteTest, WithoutADisplayOnlyBoundsTestsAnswer) {
  // Made from settings and fonts alone, this context has no display to draw the tested pixel with,
  // so a threshold of 0 or more finds no hit even inside the quad.
  TSpriteContext bare(settings, fonts);
  auto sprite = std::make_shared<TSprite>(bare, 0);
  sprite->SetTexture(Solid(10, 10, kRed));
  EXPECT_TRUE(sprite->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
  EXPECT_FALSE(sprite->HitTest(0, 0, TSpriteDrawParams(), 0, 1));
}

TEST_F(SpriteTest, ASpriteWithoutTextureHitsOnlyWithHitTestChildren) {
  auto group = Make(0, nullptr);
  group->AddChild(Make(0, Solid(10, 10, kRed)));
  EXPECT_FALSE(group->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
  // Turned on after the sprites were made, the setting still changes the next hit test.
  settings.SetConfig("hittestchildren", "1");
  EXPECT_TRUE(group->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
  EXPECT_TRUE(group->HitTest(0, 0, TSpriteDrawParams(), 128, 1)) << "the child's pixel";
  group->visible = false;
  EXPECT_FALSE(group->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
}

TEST_F(SpriteTest, LiveSpritesAreCountedAndTheLastTakesTheHitTargetAlong) {
  auto first = Make(0, nullptr);
  // Held weakly, so that the test does not itself keep the target alive.
  std::weak_ptr<TTexture> target;
  {
    auto second = Make(0, Solid(10, 10, kRed));
    EXPECT_EQ(settings.GetConfig("current_sprite_count"), TString("2"));
    // A threshold of 1 asks for the pixel test, after which the context has a hit target to hand
    // out.
    EXPECT_TRUE(second->HitTest(0, 0, TSpriteDrawParams(), 1, 0));
    target = sprites->HitTarget();
  }
  EXPECT_EQ(settings.GetConfig("current_sprite_count"), TString("1"));
  EXPECT_FALSE(target.expired());
  // The context itself is still alive here, so it is the count reaching zero that releases the
  // target.
  first.reset();
  EXPECT_EQ(settings.GetConfig("current_sprite_count"), TString("0"));
  EXPECT_TRUE(target.expired());
}

}  // namespace
