/*
 * Checks how a tree of sprites draws, combines draw records, measures its bounds and answers hit
 * tests, all without a real screen. The fixture's Make gives sprites textures that write their
 * names to one shared list, so the draw order can be compared as strings. The hit tests hang a
 * canvas with a chosen alpha on the context that the sprites share. The settings store behind that
 * context both switches sprite behaviour and receives the count of live sprites.
 */
#include "core/render/sprites/tsprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/settings/settings_store.h"
#include "core/render/text/default_font.h"
#include "core/render/text/tfont_cache.h"

namespace {

// A texture of a given size that records who drew it.
class NamedTexture : public ISpriteTexture {
 public:
  // The log is held by reference, so it must outlive the texture; the fixture's list does, as the
  // tests' sprites are locals.
  NamedTexture(std::string name, std::vector<std::string>& log, int32_t size = 10)
      : mName(std::move(name)), mLog(log), mSize(size) {}
  int32_t Width() const override { return mSize; }
  int32_t Height() const override { return mSize; }
  void Draw(const TSpriteDrawParams& params) override {
    mLog.push_back(mName);
    lastAlpha = params.alpha;
  }
  float lastAlpha = 0.0f;

 private:
  std::string mName;
  std::vector<std::string>& mLog;
  int32_t mSize;
};

// A probe that answers a fixed alpha and counts its uses.
class FixedProbe : public ISpriteHitCanvas {
 public:
  std::optional<uint8_t> AlphaUnderProbe(const std::function<void()>& draw) override {
    ++uses;
    // Runs the drawing it is handed, as a real reading would, though the answer is the fixed alpha
    // whatever gets drawn.
    draw();
    return alpha;
  }
  bool SixteenBit() const override { return sixteenBit; }
  // Empty means that the target's pixels could not be read.
  std::optional<uint8_t> alpha = 255;
  bool sixteenBit = false;
  int uses = 0;
};

class SpriteTest : public ::testing::Test {
 protected:
  std::shared_ptr<TSprite> Make(const std::string& name, int32_t depth, int32_t size = 10) {
    auto sprite = std::make_shared<TSprite>(context, depth);
    sprite->SetTexture(std::make_shared<NamedTexture>(name, drawn, size));
    return sprite;
  }

  // Members are constructed in this order, and the context needs the settings and the fonts to
  // exist first.
  TSettingsStore settings;
  TFontCache fonts{DefaultFontImage()};
  TSpriteContext context{settings, fonts};
  std::vector<std::string> drawn;
  FixedProbe probe;
};

TEST_F(SpriteTest, ChildrenOfNegativeDepthDrawBeforeTheTexture) {
  auto parent = Make("parent", 0);
  // Added in the opposite order to the one expected, so insertion order alone cannot pass.
  parent->AddChild(Make("after", 2));
  parent->AddChild(Make("before", -1));
  parent->SortChildren();
  parent->Draw(TSpriteDrawParams(), 1);
  EXPECT_EQ(drawn, (std::vector<std::string>{"before", "parent", "after"}));

  drawn.clear();
  parent->Draw(TSpriteDrawParams(), 0);
  EXPECT_EQ(drawn, (std::vector<std::string>{"parent"}))
      << "a depth limit of 0 draws the sprite alone";

  drawn.clear();
  parent->visible = false;
  parent->Draw(TSpriteDrawParams(), 1);
  EXPECT_TRUE(drawn.empty());

  // Copied out by value, so the child can still be asked for its parent once the tree has let it
  // go.
  const auto child = parent->Children().front();
  EXPECT_EQ(child->Parent(), parent.get());
  EXPECT_TRUE(parent->RemoveChild(child));
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_FALSE(parent->RemoveChild(child));
}

TEST_F(SpriteTest, RecordsCombineWithTheParent) {
  TSpriteDrawParams own;
  own.matrix.m[2][0] = 5;
  own.alpha = 0.5f;
  own.flags = TSpriteDrawParams::kFlipX;
  TSpriteDrawParams parent;
  parent.matrix.Scale(2);
  // Set after Scale, so the offset is exactly 100 whatever scaling does to this row.
  parent.matrix.m[2][0] = 100;
  parent.alpha = 0.5f;
  parent.flags = TSpriteDrawParams::kFlipX | TSpriteDrawParams::kFlipY;
  parent.blendMode = 2;
  const TSpriteDrawParams combined = own.Under(parent);
  // 5 * 2 + 100 = 110; applying the parent first would give 105.
  EXPECT_FLOAT_EQ(combined.matrix.m[2][0], 110.0f) << "the own transform applies first";
  EXPECT_FLOAT_EQ(combined.alpha, 0.25f);
  // Equal flips cancel: X is set on both sides and drops out, while the parent's Y stays.
  EXPECT_EQ(combined.flags, static_cast<uint32_t>(TSpriteDrawParams::kFlipY));
  EXPECT_EQ(combined.blendMode, 2);
}

TEST_F(SpriteTest, BoundsOfTheQuadAndItsChildren) {
  auto parent = Make("parent", 0, 10);
  parent->drawParams.matrix.m[2][0] = 50;
  parent->drawParams.matrix.m[2][1] = 20;
  // Without kCentre the quad is centred on its position: size 10 at (50, 20) spans 45 to 55 and 15
  // to 25.
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 1), TRect(45, 15, 55, 25));

  auto child = Make("child", 1, 4);
  child->drawParams.flags = TSpriteDrawParams::kCentre;
  // A centre of (0, 0) puts the child's top left corner at its position. That is x 50 + 10 = 60,
  // so it spans 60 to 64 and 20 to 24, and only the right edge of the union moves.
  child->drawParams.centre = TVec2(0, 0);
  child->drawParams.matrix.m[2][0] = 10;
  parent->AddChild(child);
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 1), TRect(45, 15, 64, 25));
  EXPECT_EQ(parent->GetBounds(TSpriteDrawParams(), 0), TRect(45, 15, 55, 25));

  auto bare = std::make_shared<TSprite>(context, 0);
  // With nothing to measure the result is this marker box, not a rectangle of size zero.
  EXPECT_EQ(
      bare->GetBounds(TSpriteDrawParams(), 1),
      TRect(TSprite::kNoBounds, TSprite::kNoBounds, -TSprite::kNoBounds, -TSprite::kNoBounds));
}

TEST_F(SpriteTest, HitTestsByBoundsAndByAlpha) {
  context.hitCanvas = &probe;
  auto sprite = Make("s", 0, 10);  // bounds (-5, -5, 5, 5)
  struct Case {
    const char* label;
    int32_t x, y, threshold;
    uint8_t alpha;
    bool sixteenBit;
    bool hit;
  };
  // A threshold of -1 tests the bounds alone. Otherwise the alpha must reach the threshold, so 200
  // passes 200 and 199 fails. On a 16-bit target a threshold of 250 is lowered to 240, while 200
  // is left as it is.
  const Case cases[] = {
      {"bounds only inside", 0, 0, -1, 0, false, true},
      {"left and top edges are inside", -5, -5, -1, 0, false, true},
      {"right edge is outside", 5, 0, -1, 0, false, false},
      {"bottom edge is outside", 0, 5, -1, 0, false, false},
      {"opaque enough", 0, 0, 200, 200, false, true},
      {"too clear", 0, 0, 200, 199, false, false},
      {"16-bit: 250 acts as 240", 0, 0, 250, 240, true, true},
      {"16-bit: 200 stays", 0, 0, 200, 199, true, false},
      {"32-bit: 250 stays", 0, 0, 250, 240, false, false},
  };
  for (const Case& c : cases) {
    probe.alpha = c.alpha;
    probe.sixteenBit = c.sixteenBit;
    EXPECT_EQ(sprite->HitTest(c.x, c.y, TSpriteDrawParams(), c.threshold, 1), c.hit) << c.label;
  }
  probe.uses = 0;
  sprite->HitTest(0, 0, TSpriteDrawParams(), -1, 1);
  EXPECT_EQ(probe.uses, 0) << "a bounds-only test draws nothing";

  // A threshold of 0 would accept any alpha that was read, so a miss here can only come from the
  // missing reading.
  probe.alpha.reset();
  EXPECT_FALSE(sprite->HitTest(0, 0, TSpriteDrawParams(), 0, 1)) << "an unreadable target";

  // Without a texture a sprite takes part only with "hittestchildren".
  auto group = std::make_shared<TSprite>(context, 0);
  group->AddChild(Make("child", 0, 10));
  EXPECT_FALSE(group->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
  // Takes effect on a group that is already built: the same call missed just before.
  settings.SetConfig("hittestchildren", "1");
  EXPECT_TRUE(group->HitTest(0, 0, TSpriteDrawParams(), -1, 1));
}

// The count is exact, so no other sprite may be alive in this test. It falls back to 1 when the
// inner scope releases the second sprite.
TEST_F(SpriteTest, LiveSpritesAreCountedInTheSettings) {
  auto first = std::make_shared<TSprite>(context, 0);
  {
    auto second = std::make_shared<TSprite>(context, 0);
    EXPECT_EQ(settings.GetConfig("current_sprite_count"), TString("2"));
  }
  EXPECT_EQ(settings.GetConfig("current_sprite_count"), TString("1"));
}

}  // namespace
