/*
 * Checks a sprite's drawing, picking, local rectangle, description keys and error reports against
 * small generated images. Image files are added first and then loaded as textures for sprites
 * placed under the root. Drawing is judged by reading back the display's pixels, and picking by
 * asking which node lies at a point. A sprite is centred on its position unless a registration
 * point is set, so an 8 x 8 image at (20, 20) covers 16 to 23 on both axes; the probe points below
 * follow from that.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/scene/description/scene_description.h"
#include "sprite_fixture.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

class SpriteTest : public SpriteFixture {
 protected:
  // An 8 x 8 image of four 4 x 4 quadrants: red, green / blue, white.
  std::shared_ptr<TTexture> Quadrants() {
    AddPng("quadrants.png", 8, 8, [](int x, int y) { return y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite); });
    return TTexture::Get(*context, "quadrants.png", 0);
  }
  // An 8 x 8 image whose left half is transparent and right half opaque.
  std::shared_ptr<TTexture> HalfClear() {
    // Both halves are white and differ in alpha alone, so a changed pick can only come from the
    // transparency.
    AddPng("half.png", 8, 8, [](int x, int) { return x < 4 ? 0x00FFFFFFu : 0xFFFFFFFFu; });
    return TTexture::Get(*context, "half.png", 0);
  }
};

// With packed ARGB pixels, a shift of 16 gives red, 8 green and 0 blue; the cast cuts off the bits
// above.
uint8_t Channel(uint32_t p, int shift) { return static_cast<uint8_t>(p >> shift); }

// The reference: each texel of the flipped image, tinted, added with the
// tint's alpha onto the background, pixel for pixel.
TEST_F(SpriteTest, TintFlipAndBlendMatchTheReferencePicture) {
  const uint32_t background = 0xFF202020u;
  renderer->FillRect(TRect(0, 0, kDisplaySide, kDisplaySide), TColorF(0x20 / 255.0f, 0x20 / 255.0f, 0x20 / 255.0f, 1));
  auto sprite = AddSprite(Quadrants(), 20, 30);
  sprite->SetFlip(true, true);
  sprite->SetTint(0.5f, 1.0f, 1.0f, 0);
  // Must follow SetTint, whose last argument sets the alpha to 0; the reference below reckons with
  // 0.5.
  sprite->SetAlpha(0.5f);
  sprite->SetBlendMode(2);  // additive with alpha
  DrawScene();

  const auto& back = renderer->Display().Context().GetBackBuffer();
  const std::vector<uint32_t> drawn = back->ReadArgb();
  const float tint[3] = {0.5f, 1.0f, 1.0f};
  for (uint32_t y = 0; y < kDisplaySide; ++y) {
    for (uint32_t x = 0; x < kDisplaySide; ++x) {
      uint32_t expected = background;
      // The centre (20, 30) less half the size puts the picture's corner at (16, 26).
      const int u = static_cast<int>(x) - 16, v = static_cast<int>(y) - 26;
      if (u >= 0 && u < 8 && v >= 0 && v < 8) {
        const int tu = 7 - u, tv = 7 - v;  // both flips
        const uint32_t texel = tv < 4 ? (tu < 4 ? kRed : kGreen) : (tu < 4 ? kBlue : kWhite);
        expected = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          // At (16, 26) both flips lead to the white texel (7, 7): red is 32 + 255 x 0.5 x 0.5 =
          // 95.75 and green 32 + 255 x 0.5 = 159.5, both cut to whole numbers.
          const float value = Channel(background, shift) + Channel(texel, shift) * tint[c] * 0.5f;
          expected |= static_cast<uint32_t>(std::min(255.0f, value)) << shift;
        }
      }
      const uint32_t actual = drawn[y * back->Width() + x];
      for (int shift : {16, 8, 0}) {
        // A difference of 2 leaves room for rounding in the rasteriser. The assertion ends the
        // test at the first wrong pixel instead of reporting thousands.
        ASSERT_LE(std::abs(Channel(actual, shift) - Channel(expected, shift)), 2)
            << "at " << x << "," << y << std::hex << " drawn " << actual << " expected " << expected;
      }
    }
  }
}

TEST_F(SpriteTest, PixelsArePickedByTheirDrawnAlpha) {
  auto sprite = AddSprite(HalfClear(), 20, 20);
  EXPECT_EQ(Pick(22, 20), nullptr) << "the default flags never answer the sprite's own pixels";
  sprite->SetHitTest(true, true);
  EXPECT_EQ(Pick(17, 20), nullptr) << "transparent pixel";
  EXPECT_EQ(Pick(22, 20), sprite) << "opaque pixel";
  EXPECT_EQ(Pick(24, 20), nullptr) << "the right edge lies outside";
  EXPECT_EQ(Pick(22, 24), nullptr) << "the bottom edge lies outside";
  EXPECT_EQ(Pick(22, 16), sprite) << "the top edge lies inside";

  sprite->SetHitTestAlpha(0);
  EXPECT_EQ(Pick(17, 20), sprite) << "hit alpha 0: the rectangle decides";

  // Alpha 0.3 gives about 76, under the threshold of 100, so even an opaque texel is missed.
  sprite->SetHitTestAlpha(100);
  sprite->SetAlpha(0.3f);
  EXPECT_EQ(Pick(22, 20), nullptr) << "0.3 x 255 is below 100";

  // Full alpha must come back first, or the threshold would hide the effect of the flip. Mirrored,
  // x = 17 reads column 6, which is opaque, and x = 22 reads column 1, which is clear.
  sprite->SetAlpha(1.0f);
  sprite->SetFlip(true, false);
  EXPECT_EQ(Pick(17, 20), sprite) << "the probe sees the flip";
  EXPECT_EQ(Pick(22, 20), nullptr);
}

TEST_F(SpriteTest, PickingFollowsRotationAndScale) {
  auto sprite = AddSprite(HalfClear(), 30, 30);
  sprite->SetHitTest(true, true);
  // Doubled, the sprite covers 22 to 37. The half turn takes x = 23, seven left of the centre, to
  // 3.5 right of it in the image, which is the opaque side.
  sprite->SetMatrix(30, 30, 2.0f, 2.0f, 3.14159265f);  // the opaque half now lies on the left
  EXPECT_EQ(Pick(23, 30), sprite);
  EXPECT_EQ(Pick(37, 30), nullptr);
}

TEST_F(SpriteTest, ALeafChildIsPickedAsItsParent) {
  VDrawSpec shifted;
  shifted.SetTranslation({5, 5});
  auto parent = AddSprite(nullptr, 10, 10);
  auto child = AddSprite(HalfClear(), 10, 0, parent);
  child->SetLeaf(true);
  VDrawSpec hitState;
  // The child's centre is at 5 + 10 + 10 = 25 across and 15 down, so x = 27 meets its opaque half.
  // The parent has no texture and could not be hit by itself.
  EXPECT_EQ(Pick(27, 15, &hitState, shifted), parent);
  EXPECT_EQ(hitState.transform.m[3][0], 5.0f) << "the state the parent was handed";

  child->SetLeaf(false);
  child->SetHitTest(true, true);
  EXPECT_EQ(Pick(27, 15, &hitState, shifted), child);
  // The child was handed the outer shift of 5 plus the parent's 10; its own offset is not
  // included.
  EXPECT_EQ(hitState.transform.m[3][0], 15.0f);
}

TEST_F(SpriteTest, ChildrenOnNegativeLayersLieUnderTheParent) {
  auto parent = AddSprite(HalfClear(), 20, 20);
  parent->SetHitTest(true, true);
  auto child = AddSprite(HalfClear(), 0, 0, parent);
  child->SetHitTest(true, true);
  EXPECT_EQ(Pick(22, 20), child) << "layer 0 is above";
  child->SetLayer(-1);
  EXPECT_EQ(Pick(22, 20), parent) << "layer -1 is below";
  parent->SetHitTest(false, true);
  EXPECT_EQ(Pick(22, 20), child) << "and still found when the parent misses";
}

// Which of the flags let a sprite's pixels be hit.
TEST_F(SpriteTest, HitTestFlags) {
  struct Case {
    bool visible, self, children, leaf;
    bool hit;
  };
  // A visible sprite is hit if it tests itself or is a leaf; testing children alone is not enough.
  // Among the invisible rows, the one hit is the leaf with both flags off.
  const Case cases[] = {
      {true, false, true, false, false},  {true, true, true, false, true},   {true, false, false, true, true},
      {true, true, false, false, true},   {false, true, false, false, false}, {false, false, true, true, false},
      {false, false, false, true, true},  {false, false, false, false, false},
  };
  auto sprite = AddSprite(HalfClear(), 20, 20);
  // The root's own hit test skips invisible children: ask the sprite itself.
  for (const Case& c : cases) {
    sprite->SetVisible(c.visible);
    sprite->SetHitTest(c.self, c.children);
    sprite->SetLeaf(c.leaf);
    const bool hit = sprite->HitTest({22, 20}, VDrawSpec(), nullptr) == sprite;
    EXPECT_EQ(hit, c.hit) << "visible " << c.visible << " self " << c.self << " children " << c.children << " leaf "
                          << c.leaf;
  }
}

TEST_F(SpriteTest, WithoutADisplayTheRectangleDecides) {
  auto sprite = AddSprite(HalfClear(), 20, 20);
  sprite->SetHitTest(true, true);
  // Without the textures the alpha cannot be read, so the clear pixel at x = 17 now counts as a
  // hit, while x = 25 is still outside the rectangle.
  sceneContext->textures.reset();
  EXPECT_EQ(Pick(17, 20), sprite);
  EXPECT_EQ(Pick(25, 20), nullptr);
}

TEST_F(SpriteTest, LocalRectangleFollowsTheTextureAndRegistrationPoint) {
  AddPng("odd.png", 64, 33, [](int, int) { return kWhite; });
  auto sprite = AddSprite(TTexture::Get(*context, "odd.png", 0), 0, 0);
  // Half of 33 is rounded down to 16, which leaves 17 below the centre.
  EXPECT_EQ(sprite->GetLocalRect(), TRect(-32, -16, 32, 17));
  sprite->SetRegPosition(true, 3.7f, -2.2f);
  // The registration point is cut towards zero, 3.7 to 3 and -2.2 to -2, and then subtracted: left
  // -3, top 2. Rounding down would give a top of 3.
  EXPECT_EQ(sprite->GetLocalRect(), TRect(-3, 2, 61, 35));
  EXPECT_EQ(VSprite::CreateShared()->GetLocalRect(), TRect());
}

TEST_F(SpriteTest, DescriptionKeys) {
  // Called for the file it adds; the texture itself is loaded through the description.
  HalfClear();
  auto sprite = AddSprite(nullptr, 0, 0);
  sprite->ReadDescription(*Table("{ image = 'half.png', leaf = true, hittestself = true, opacity = 0.5 }"));
  EXPECT_TRUE(sprite->IsLeaf());
  EXPECT_TRUE(sprite->HitTestsSelf());
  // The opacity key sets the hit threshold, a whole number in one byte: 0.5 is cut to 0, and 300
  // below wraps to 300 - 256 = 44.
  EXPECT_EQ(sprite->GetHitTestAlpha(), 0);
  ASSERT_TRUE(sprite->HasTexture());
  EXPECT_EQ(sprite->GetTexture()->GetWidth(), 8);
  sprite->ReadDescription(*Table("{ opacity = 300, hittestchildren = false }"));
  EXPECT_EQ(sprite->GetHitTestAlpha(), 44);
  EXPECT_FALSE(sprite->HitTestsChildren());
  EXPECT_TRUE(sprite->HasTexture()) << "a description without an image keeps the texture";

  VSceneDescription out;
  sprite->WriteDescription(out);
  std::vector<std::string> keys;
  for (const auto& entry : out.Entries()) keys.push_back(entry.key);
  const std::vector<std::string> written = {"leaf", "opacity", "hittestself", "hittestchildren"};
  // The order of the keys is checked as well. "leaf" is still there because the second description
  // changed only the keys it named.
  EXPECT_EQ(keys, written);
  EXPECT_EQ(std::get<double>(*out.Find("opacity")), 44.0);
  EXPECT_EQ(std::get<bool>(*out.Find("hittestchildren")), false);
}

TEST_F(SpriteTest, AMissingImageLeavesNothingToDrawOrPickAndIsLogged) {
  auto sprite = AddSprite(HalfClear(), 20, 20);
  sprite->SetName("door");
  sprite->SetHitTest(true, true);
  sprite->ReadDescription(*Table("{ image = 'missing.png' }"));
  // A failed load drops the texture the sprite had, unlike a description that names no image.
  EXPECT_FALSE(sprite->HasTexture());
  EXPECT_EQ(sprite->GetLocalRect(), TRect());
  EXPECT_EQ(Pick(22, 20), nullptr);
  EXPECT_TRUE(Logged("Sprite 'door' could not load its image 'missing.png'."));
  DrawScene();  // draws nothing, and does not fail
}

// A missing picture is named once on standard error, with its file, however
// many sprites ask for it: an image, an animation, and an animation whose
// name has neither of an animation file's endings; what is there and reads
// says nothing.
TEST_F(SpriteTest, AMissingImageOrAnimationIsNamedOnceWithItsFile) {
  AddPng("sheet.png", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
  AddFile("anims/here.xml", R"(<sequence name="here"><img name="sheet.png"/>
      <framelist><frame x="0" y="0" w="8" h="8"/></framelist></sequence>)");
  AddFile("anims/plain", "<sequence/>");
  // The names all differ, since a name already reported would stay silent in a later case. The
  // last one has no ending either, but is found as here.xml.
  const struct {
    const char* description;
    const char* said;
  } cases[] = {
      {"{ image = 'gone.png' }", "gone.png: the image file is not there\n"},
      {"{ anim = 'anims/gone.xml' }", "anims/gone.xml: the animation file is not there\n"},
      {"{ anim = 'anims/gone' }", "anims/gone: the animation file is not there\n"},
      {"{ anim = 'anims/plain' }",
       "anims/plain: an animation is read from an .xml or an .anm file, and this name has neither "
       "ending\n"},
      {"{ anim = 'anims/here' }", ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // Two sprites ask within one capture, and the exact comparison below fails if the second
    // repeats the message.
    for (int i = 0; i < 2; ++i) AddSprite(nullptr, 20, 20)->ReadDescription(*Table(c.description));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said) << c.description;
  }
}

}  // namespace
