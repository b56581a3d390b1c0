/*
 * Checks text sprites: where their flags put the anchor, how text follows a draw record, and how
 * links and hit tests treat a point. The context hands out a canvas whose drawer feeds a recording
 * renderer, so a Draw call ends up as lists of line vertices instead of pixels. The tests then
 * measure those vertices, which makes turn, scale and alpha comparable between two drawings.
 */
#include "core/render/sprites/ttext_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/platform/settings/settings_store.h"
#include "core/render/content/tlv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/tfont_cache.h"
#include "core/render/text/ttext_layout.h"
#include "recording_renderer.h"

namespace {

class TextSpriteTest : public ::testing::Test {
 protected:
  // The canvas is made anew on each request but always wraps the fixture's one drawer, so all the
  // text lands in the same recording.
  TextSpriteTest() {
    context.canvas = [this] {
      return std::optional<TTextCanvas>(TTextCanvas{drawer, TRect(), std::nullopt});
    };
  }

  // The extent of every line the text drew, and the most opaque alpha.
  struct Ink {
    float width = 0, height = 0;
    uint32_t alpha = 0;
  };
  // Spans the smallest to the largest vertex of the recorded lines, then clears the recording so
  // that the next call measures only later drawing. With nothing drawn the extents come out at
  // -2e9 and the alpha stays 0, which the check for 255 rejects.
  Ink Drawn() {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    Ink ink;
    for (const auto& draw : screen.lineDraws) {
      for (const auto& v : draw.vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
        // The alpha is the top byte of the packed colour.
        ink.alpha = std::max(ink.alpha, v.diffuse >> 24);
      }
    }
    ink.width = maxX - minX;
    ink.height = maxY - minY;
    screen.lineDraws.clear();
    return ink;
  }

  TSettingsStore settings;
  TFontCache fonts{DefaultFontImage()};
  TSpriteContext context{settings, fonts};
  RecordingRenderer screen;
  TLvMiniVecDraw drawer{&screen};
};

TEST_F(TextSpriteTest, FlagsPlaceTheAnchor) {
  struct Case {
    uint32_t width, height, flags;
    float x, y;
  };
  // Right and bottom alone put the anchor at the full width or height. A centring flag wins over
  // them when both are set: 200 / 2 = 100 and 50 / 2 = 25.
  const Case cases[] = {
      {200, 50, kTextCenter | kTextRight, 100, 0},
      {200, 50, kTextRight, 200, 0},
      {200, 50, kTextBottom, 0, 50},
      {200, 50, kTextVCenter | kTextBottom, 0, 25},
  };
  for (const Case& c : cases) {
    auto sprite = TTextSprite::Create(context, c.width, c.height, c.flags, nullptr, 16,
                                      TColorF(1, 1, 1, 1), 0);
    EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().x, c.x) << c.flags;
    EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().y, c.y) << c.flags;
  }
  auto sprite =
      TTextSprite::Create(context, 200, 50, kTextCenter, nullptr, 16, TColorF(1, 1, 1, 1), 0);
  // A new size must move the anchor too, 300 / 2 = 150, and reach the layout.
  sprite->SetSize(300, 40);
  EXPECT_FLOAT_EQ(sprite->GetAnchorOffset().x, 150.0f);
  EXPECT_EQ(sprite->Layout().GetWidth(), 300);
}

TEST_F(TextSpriteTest, CreateWithoutFlagsOrFontKeepsTheDefaults) {
  auto sprite = TTextSprite::Create(context, 100, 20, 0, "", 12, TColorF(1, 0, 0, 1), 0);
  EXPECT_EQ(sprite->Layout().GetFlags(), 0u);
  EXPECT_EQ(sprite->Layout().GetFontName(), TString("__DEFAULT"));
  EXPECT_EQ(sprite->Layout().GetFontSize(), 12);
  EXPECT_EQ(sprite->GetColor(), TColorF(1, 0, 0, 1));
  EXPECT_STREQ(sprite->GetClassName(), "TTextSprite");
}

TEST_F(TextSpriteTest, TextFollowsTheRecordsTurnScaleAndAlpha) {
  auto sprite = TTextSprite::Create(context, 200, 40, 0, nullptr, 16, TColorF(1, 1, 1, 1), 0);
  sprite->SetText("Wide words");
  TSpriteDrawParams record;
  record.matrix.m[2][0] = 100;
  record.matrix.m[2][1] = 100;
  sprite->Draw(record, 0);
  const Ink plain = Drawn();
  EXPECT_GT(plain.width, 3 * plain.height);
  EXPECT_EQ(plain.alpha, 255u);

  TSpriteDrawParams turned = record;
  turned.matrix = TMatrix3::RotationMatrix(static_cast<float>(M_PI) / 2);
  turned.matrix.Scale(2);
  // Assigning the rotation replaced the whole matrix, including the offset copied from the first
  // record, so it is set again.
  turned.matrix.m[2][0] = 100;
  turned.matrix.m[2][1] = 100;
  turned.alpha = 0.5f;
  turned.colour = TColorF(0, 1, 0, 1);
  sprite->Draw(turned, 0);
  // Drawing leaves the record's turn in the layout; the sine of a quarter turn is 1.
  EXPECT_NEAR(sprite->Layout().RotationSin(), 1.0f, 1e-5f);
  const Ink big = Drawn();
  EXPECT_GT(big.height, 3 * big.width) << "the text runs downwards";
  // The turn makes the line's length its height, and the scale doubles it; the tolerance is in the
  // recorded units.
  EXPECT_NEAR(big.height, 2 * plain.width, 4);
  EXPECT_LE(big.alpha, 128u) << "half the layout's alpha";

  const TRect bounds = sprite->GetTextBounds(turned);
  const TRect unscaled = sprite->GetTextBounds(record);
  // These bounds grow with the scale but keep the width along the line. A box around the turned
  // text would have the text's height as its width.
  EXPECT_NEAR(bounds.Width(), 2 * unscaled.Width(), 2);
}

TEST_F(TextSpriteTest, HitTestsUseTheSpritesBoundsNotTheText) {
  auto sprite = TTextSprite::Create(context, 200, 40, 0, nullptr, 16, TColorF(1, 1, 1, 1), 0);
  sprite->SetText("Some text");
  // The points fit within the 200 by 40 text box, yet they miss both by alpha and by bounds alone.
  for (int32_t x : {0, 10, 100}) {
    EXPECT_FALSE(sprite->HitTest(x, 10, TSpriteDrawParams(), 0, 1));
    EXPECT_FALSE(sprite->HitTest(x, 10, TSpriteDrawParams(), -1, 1));
  }
}

TEST_F(TextSpriteTest, LinksAreFoundFromTheAnchor) {
  auto sprite =
      TTextSprite::Create(context, 200, 40, kTextCenter, nullptr, 16, TColorF(1, 1, 1, 1), 0);
  sprite->SetText("<a id='go'>go there</a>");
  // The point less the anchor (100, 0) is looked up in the box, where the
  // centred line straddles x 100.
  EXPECT_EQ(sprite->GetLinkAt(200, 8), TString("go"));
  // 100 less the anchor's 100 is 0, the left edge of the box, which the short centred line does
  // not reach.
  EXPECT_EQ(sprite->GetLinkAt(100, 8), TString());
}

}  // namespace
