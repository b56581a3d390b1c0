#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/text/default_font.h"
#include "core/render/text/vec_font.h"

namespace {

// The built-in font's glyphs through the rasteriser, as the text layout
// draws them: the size gives quarter pixels per font unit.
class DefaultFontDrawingTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  DefaultFontDrawingTest() : font({DefaultFontImage().begin(), DefaultFontImage().end()}) {
    pixels.resize(kSize * kSize * 4);
    target = {pixels.data(), kSize, kSize, kSize * 4};
    draw.scaleX = draw.scaleY =
        TVecFont::GetStyleFactor() * 40 * 4.0f / (font.GetTopOffset() + font.GetMaxHeight());
    draw.writeMode = TLvMiniVecDraw::WriteMode::Replace;
    draw.SetColor(1, TColorF(1, 1, 1, 1), 1.0f);
  }

  // The alpha along the pixel row through the middle of the glyph, as a
  // string of '#' (mostly covered), '.' (empty) and '+' (partly covered).
  std::string MiddleRow(uint32_t code) {
    const int index = font.FindGlyph(code);
    draw.BeginTarget(4, 52, &target);
    draw.FillPath(font.GetGlyphData(index), 0, 0);
    draw.FinishTarget();
    const float middle = (font.GetTop(index) + font.GetBottom(index)) / 2 * draw.scaleY / 4;
    const int row = 52 + static_cast<int>(std::floor(middle));
    std::string out;
    for (int x = 0; x < kSize; ++x) {
      const int a = pixels[static_cast<size_t>((row * kSize + x) * 4 + 3)];
      out += a > 200 ? '#' : a == 0 ? '.' : '+';
    }
    return out;
  }

  // The number of separate covered stretches in a row.
  static int Strokes(const std::string& row) {
    int count = 0;
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i] == '#' && (i == 0 || row[i - 1] != '#')) ++count;
    }
    return count;
  }

  TVecFont font;
  std::vector<uint8_t> pixels;
  TPixelTarget target;
  TLvMiniVecDraw draw{nullptr};
};

TEST_F(DefaultFontDrawingTest, GlyphsFillWithTheirHolesOpen) {
  struct Case {
    uint32_t code;
    int strokes;
  };
  const Case cases[] = {{'O', 2}, {'U', 2}, {'l', 1}, {'m', 3}, {'0', 2}};
  for (const Case& c : cases) {
    std::fill(pixels.begin(), pixels.end(), 0);
    const std::string row = MiddleRow(c.code);
    EXPECT_EQ(Strokes(row), c.strokes) << static_cast<char>(c.code) << " " << row;
  }
}

}  // namespace
