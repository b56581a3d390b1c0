/*
 * Draws short texts into small pictures through the text layout and checks what lands in the
 * pixels. The first test compares whole scenes with stored pictures, while the others measure the
 * drawn area or the strongest colour, so they need no stored picture. Scene fills in a probe
 * scene, textfixtures::DrawTextScene turns it into a picture and InkBox reduces that to a
 * rectangle. The hover test skips the scenes and draws one layout repeatedly into its own pixel
 * buffer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"
#include "host/display/memory/png_file.h"
#include "support/reference_picture.h"
#include "text_scenes.h"

namespace {

using host::display::memory::Picture;

// Every scene drawn now matches its reference picture exactly (the
// rasteriser is deterministic); a difference is written beside the test for
// a look.
TEST(TextDrawing, ScenesMatchTheirReferencePictures) {
  for (const auto& scene : textfixtures::TextScenes()) {
    SCOPED_TRACE(scene.name);
    const std::string path = std::string(ENGINE_TEST_DATA_DIR) + "/" + textfixtures::FixtureName(scene);
    test_support::ExpectMatchesReference(textfixtures::DrawTextScene(scene), path, scene.tolerance);
  }
}

// The box that holds every pixel different from the background.
TRect InkBox(const Picture& picture) {
  // The top-left pixel stands for the background, so a scene must leave that corner undrawn.
  const uint32_t background = picture.pixels[0];
  // Starts inverted, so the first drawn pixel replaces both corners. A picture without ink keeps
  // right at -1, which the tests below use as the sign for "nothing drawn".
  TRect box(1 << 20, 1 << 20, -1, -1);
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) == background) continue;
      box.Union(box, TRect(static_cast<int32_t>(x), static_cast<int32_t>(y),
                           static_cast<int32_t>(x) + 1, static_cast<int32_t>(y) + 1));
    }
  }
  return box;
}

textfixtures::TextScene Scene(const std::string& text) {
  textfixtures::TextScene scene;
  scene.name = "probe";
  scene.text = text;
  scene.width = 96;
  scene.height = 96;
  // Equal to the picture height, so clipping takes no part unless a test lowers it.
  scene.clipHeight = 96;
  return scene;
}

TEST(TextDrawing, ScaleRotationAndClipping) {
  auto scene = Scene("Wide text");
  const TRect plain = InkBox(textfixtures::DrawTextScene(scene));
  EXPECT_GT(plain.Width(), 3 * plain.Height());

  scene.scale = -1.0f;
  EXPECT_EQ(InkBox(textfixtures::DrawTextScene(scene)).right, -1)
      << "a negative scale draws nothing";

  // Turned by 90 degrees about the box's corner, the text runs downwards.
  scene.scale = 1.0f;
  scene.rotation = 90.0f;
  // Turned this way, the height of the line extends towards smaller x, so the corner moves away
  // from the left edge to keep the text inside the picture.
  scene.x = 48.0f;
  const TRect turned = InkBox(textfixtures::DrawTextScene(scene));
  EXPECT_GT(turned.Height(), 3 * turned.Width());
  EXPECT_NEAR(turned.Height(), plain.Width(), 2);

  // A line whose bottom passes the clip height is not drawn; the line above
  // it is.
  auto clipped = Scene("top\nbottom");
  clipped.clipHeight = 20;
  const TRect kept = InkBox(textfixtures::DrawTextScene(clipped));
  EXPECT_LT(kept.bottom, 20);
  EXPECT_GT(kept.bottom, 8);
  // Now even the first line's bottom passes the limit. Lines are dropped whole, so no upper part
  // of "top" remains.
  clipped.clipHeight = 10;
  EXPECT_EQ(InkBox(textfixtures::DrawTextScene(clipped)).right, -1);
}

TEST(TextDrawing, HoveredLinkTakesItsColourUntilThePointerLeaves) {
  TFontCache fonts(DefaultFontImage());
  auto layout = TTextLayout::Create(fonts, {}, "<a id='x' color='00ff00'>link</a>", 64, 24, 0,
                                    nullptr, 16, TColorF(1, 0, 0, 1));
  std::vector<uint32_t> pixels(64 * 24);
  // The target points into the vector's memory with 64 * 4 bytes per row, so the vector must not
  // be resized while it is in use.
  TPixelTarget target{reinterpret_cast<uint8_t*>(pixels.data()), 64, 24, 64 * 4};
  TLvMiniVecDraw drawer(nullptr);
  TTextCanvas canvas{drawer, TRect(), std::nullopt};
  const auto greenest = [&] {
    // Back to opaque black before drawing, or the maxima would still see the colour of the
    // previous draw.
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    layout->Draw(canvas, TVec2(0, 0), 24, 1.0f, 0, 1.0f, &target);
    uint32_t green = 0, red = 0;
    // Takes the strongest value of each channel over the picture, so the check depends neither on
    // glyph positions nor on softened edges. Green sits in bits 8 to 15, red in bits 16 to 23.
    for (uint32_t p : pixels) {
      green = std::max(green, (p >> 8) & 0xFF);
      red = std::max(red, (p >> 16) & 0xFF);
    }
    return std::make_pair(green, red);
  };
  // At rest the link has the layout's red; its own green shows only under the pointer.
  EXPECT_EQ(greenest(), std::make_pair(0u, 255u));
  const int32_t point[] = {10, 8};
  ASSERT_TRUE(layout->UpdateHoverLink(point, 0));
  EXPECT_EQ(greenest(), std::make_pair(255u, 0u));
  layout->UpdateHoverLink(nullptr, 0);
  EXPECT_EQ(greenest(), std::make_pair(0u, 255u));
}

}  // namespace
