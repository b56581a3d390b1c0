#include "core/render/text/vec_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/text_layout.h"
#include "mvec_writer.h"
#include "support/platform_test.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

MvecGlyph Glyph(uint32_t code, int16_t top, int16_t bottom, int16_t advance = 1280) {
  MvecGlyph g;
  g.code = code;
  g.left = 128;
  g.right = 1152;
  g.top = top;
  g.bottom = bottom;
  g.advance = advance;
  g.path.MoveTo(128, top).LeftFill(1).LineTo(1152, top).LineTo(1152, bottom).LineTo(128, bottom)
      .LineTo(128, top).End();
  return g;
}

// "W" 100 pixels tall, "g" 25 below the baseline, "_" 50 below (ignored for
// the line box), a capital A with ring 125 tall and a deep non-ASCII glyph.
std::string FixtureFont() {
  MvecWriter writer;
  writer.Add(Glyph('W', -12800, 0));
  writer.Add(Glyph('g', -6400, 3200));
  writer.Add(Glyph('_', 0, 6400));
  writer.Add(Glyph(0xC5, -16000, 0));
  writer.Add(Glyph(0x4E00, -6400, 6562));
  writer.Add(Glyph(' ', 0, 0, 6829));
  return writer.Image();
}

TEST(VecFontTest, MetricsOfAFixtureFont) {
  const TVecFont font(Bytes(FixtureFont()));
  ASSERT_EQ(font.GlyphCount(), 6);
  EXPECT_FLOAT_EQ(font.GetTopOffset(), 100.0f);
  EXPECT_FLOAT_EQ(font.GetMaxHeight(), 25.0f);
  // L = 125: 0.1875 L above the glyph box and 0.0625 L below it.
  EXPECT_FLOAT_EQ(font.ComputeLineMetrics(true), 23.4375f);
  EXPECT_FLOAT_EQ(font.ComputeLineMetrics(false), 7.8125f);
  EXPECT_FLOAT_EQ(TVecFont::GetStyleFactor(), 0.8f);

  const int space = font.FindGlyph(' ');
  EXPECT_EQ(space, 0);
  EXPECT_FLOAT_EQ(font.GetAdvance(space), 6829 / 128.0f);
  EXPECT_FLOAT_EQ(font.GetMinX(font.FindGlyph('W')), 1.0f);
  EXPECT_FLOAT_EQ(font.GetMaxX(font.FindGlyph('W')), 9.0f);
  EXPECT_FLOAT_EQ(font.GetGlyphScale(font.FindGlyph('W')), 1.0f);
  // The underscore does not widen the box, so it is itself shrunk into it.
  EXPECT_FLOAT_EQ(font.GetGlyphScale(font.FindGlyph('_')), 32.8125f / 50.0f);
  // 125 above the baseline against a box of 123.4375.
  EXPECT_FLOAT_EQ(font.GetGlyphScale(font.FindGlyph(0xC5)), 123.4375f / 125.0f);
  // 6562 / 128 = 51.27 below against 32.8125.
  EXPECT_FLOAT_EQ(font.GetGlyphScale(font.FindGlyph(0x4E00)), 32.8125f / (6562 / 128.0f));

  EXPECT_EQ(font.FindGlyph('A'), -1);
  EXPECT_EQ(font.FindGlyph(0x10000), -1);
  EXPECT_TRUE(font.GetGlyphData(-1).empty());
  EXPECT_TRUE(font.GetGlyphData(6).empty());
  EXPECT_FLOAT_EQ(font.GetGlyphScale(-1), 1.0f);
  EXPECT_FLOAT_EQ(font.GetAdvance(99), 0.0f);
  EXPECT_FALSE(font.GetFlag());
  EXPECT_FLOAT_EQ(font.GetScale(), 1.0f);
}

TEST(VecFontTest, LineMetricsOfTheWorkedExample) {
  // Top offset 137.2 and maximum descent 40.2: 33.26 above and 11.09 below.
  MvecWriter writer;
  writer.Add(Glyph('W', static_cast<int16_t>(-137.2 * 128), 0));
  writer.Add(Glyph('j', 0, static_cast<int16_t>(40.2 * 128 + 0.5)));
  const TVecFont font(Bytes(writer.Image()));
  EXPECT_NEAR(font.ComputeLineMetrics(true), 33.26f, 0.01f);
  EXPECT_NEAR(font.ComputeLineMetrics(false), 11.09f, 0.01f);

  MvecWriter noW;
  noW.Add(Glyph('_', -100, 9000));
  const TVecFont underscoreOnly(Bytes(noW.Image()));
  EXPECT_FLOAT_EQ(underscoreOnly.GetTopOffset(), 0.0f);
  EXPECT_FLOAT_EQ(underscoreOnly.GetMaxHeight(), 0.0f);
}

TEST(VecFontTest, DamagedImagesAreRefusedOrLoseOnlyTheirBrokenOutlines) {
  const std::string good = FixtureFont();
  EXPECT_EQ(TVecFont(Bytes("MVC3" + good.substr(4))).GlyphCount(), 0);
  EXPECT_EQ(TVecFont(Bytes(good.substr(0, 8))).GlyphCount(), 0);
  EXPECT_EQ(TVecFont({}).GlyphCount(), 0);
  std::string tooMany = good;
  tooMany[5] = '\x7f';  // 0x7f06 records
  EXPECT_EQ(TVecFont(Bytes(tooMany)).GlyphCount(), 0);

  MvecWriter writer;
  MvecGlyph runsOff = Glyph('a', -100, 0);
  runsOff.path = MvecPath();
  runsOff.path.MoveTo(0, 0).LineTo(5, 5);  // no end command
  MvecGlyph badCommand = Glyph('b', -100, 0);
  badCommand.path = MvecPath();
  badCommand.path.Bytes("\x09").End();
  writer.Add(Glyph('W', -12800, 0));
  writer.Add(badCommand);
  writer.Add(runsOff);  // last, so its path runs into the end of the image
  std::string image = writer.Image();
  const TVecFont font(Bytes(image));
  ASSERT_EQ(font.GlyphCount(), 3);
  EXPECT_TRUE(font.GetGlyphData(font.FindGlyph('a')).empty());
  EXPECT_TRUE(font.GetGlyphData(font.FindGlyph('b')).empty());
  EXPECT_FALSE(font.GetGlyphData(font.FindGlyph('W')).empty());
  EXPECT_FLOAT_EQ(font.GetTopOffset(), 100.0f);

  // An outline offset past the image.
  image[12 + 18 * 2 + 14] = '\xff';
  image[12 + 18 * 2 + 17] = '\x7f';
  EXPECT_TRUE(TVecFont(Bytes(image)).GetGlyphData(2).empty());
}

using FontCacheTest = test_support::PlatformTest;

// A damaged font file is named once, on standard error and in the log, with
// the file and what is wrong with it, however often it is loaded.
TEST_F(FontCacheTest, ADamagedFontFileIsNamedOnceWithItsFile) {
  MvecWriter writer;
  MvecGlyph badCommand = Glyph('b', -100, 0);
  badCommand.path = MvecPath();
  badCommand.path.Bytes("\x09").End();
  writer.Add(Glyph('W', -12800, 0));
  writer.Add(badCommand);
  const std::string broken = writer.Image();
  const std::string good = FixtureFont();
  const struct {
    const char* file;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"fonts/empty.mvec", "", "::fonts/empty.mvec: the font file is empty"},
      {"fonts/garbage.mvec", "<html>not a font</html>",
       "::fonts/garbage.mvec: the file is no font (it does not begin with the font header \"MVC4\")"},
      {"fonts/cut.mvec", good.substr(0, 40),
       "::fonts/cut.mvec: the font's 6 glyph records do not fit in its 40 bytes"},
      {"fonts/broken.mvec", broken,
       "::fonts/broken.mvec: 1 glyph outlines of the font are damaged and will not be drawn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Put(c.file, c.bytes);
    const std::string before = LogText();
    testing::internal::CaptureStderr();
    for (int run = 0; run < 2; ++run) {
      TFontCache fonts(DefaultFontImage());
      ASSERT_NE(fonts.GetFont(TString("::") + c.file), nullptr);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.said) + "\n");
    const std::string log = LogText().substr(before.size());
    EXPECT_EQ(test_support::CountOccurrences(log, c.said), 1) << log;
  }
  // A sound font says nothing.
  Put("fonts/good.mvec", good);
  testing::internal::CaptureStderr();
  TFontCache fonts(DefaultFontImage());
  ASSERT_NE(fonts.GetFont("::fonts/good.mvec"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A damaged "fonts/default.mvec" (empty after a failed copy, cut short,
// another kind of file under its name) is named once, and the built-in font
// draws in its place: the texts whose own font is missing, and the glyphs a
// font lacks, are drawn, not left blank. The names without a font file share
// that one font: a script that names thousands costs no copy of it each.
TEST_F(FontCacheTest, ADamagedDefaultFontGivesWayToTheBuiltInFont) {
  const std::span<const uint8_t> builtIn = DefaultFontImage();
  const std::string whole(builtIn.begin(), builtIn.end());
  const int builtInGlyphs = TVecFont({builtIn.begin(), builtIn.end()}).GlyphCount();
  const struct {
    const char* what;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"empty", "", "the font file is empty"},
      {"cut in its glyph table", whole.substr(0, 400), "glyph records do not fit in its 400 bytes"},
      {"cut in its outlines", whole.substr(0, whole.size() / 2),
       "glyph outlines of the font are damaged and will not be drawn"},
      {"another kind of file", "\x89PNG\r\n\x1a\n and more",
       "the file is no font (it does not begin with the font header \"MVC4\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ForgetContentErrors();
    Put(std::string("assets/") + TFontCache::kDefaultFontFile, c.bytes);
    IndexAssetFolder("assets", "");
    testing::internal::CaptureStderr();
    TFontCache fonts(builtIn);
    // Every name without a font file of its own draws with the one font
    // that stands in for them, not a copy of it each.
    const TVecFont* standIn = nullptr;
    for (const char* name :
         {"fonts/missing.mvec", TFontCache::kDefaultFontFile, "fonts/also_missing.mvec"}) {
      const TVecFont* font = fonts.GetFont(name);
      ASSERT_NE(font, nullptr) << name;
      EXPECT_EQ(font->GlyphCount(), builtInGlyphs) << name;
      if (standIn == nullptr) standIn = font;
      EXPECT_EQ(font, standIn) << name;
    }
    const auto layout = TTextLayout::Create(fonts, {}, "Hello", 200, 50, 0, "fonts/missing.mvec",
                                            20, TColorF(1, 1, 1, 1));
    const TRect bounds = layout->GetTextBounds(1.0f);
    EXPECT_GT(bounds.right - bounds.left, 20) << "the text is drawn";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(test_support::CountOccurrences(said, "\n"), 1) << said;
    EXPECT_EQ(said.rfind("fonts/default.mvec: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("; the built-in font draws the texts in its place"), std::string::npos)
        << said;
    EXPECT_EQ(LogCount(said.substr(0, said.size() - 1)), 1) << LogText();
  }
}

TEST(VecFontTest, TheBuiltInFontIsComplete) {
  const std::span<const uint8_t> image = DefaultFontImage();
  const TVecFont font({image.begin(), image.end()});
  ASSERT_GT(font.GlyphCount(), 400);
  EXPECT_EQ(font.FindGlyph(' '), 0);
  const std::span<const uint8_t> space = font.GetGlyphData(0);
  ASSERT_EQ(space.size(), 1u);
  EXPECT_EQ(space[0], static_cast<uint8_t>(VectorPathCommand::End));
  for (uint32_t code = 0x21; code < 0x7F; ++code) {
    const int index = font.FindGlyph(code);
    ASSERT_GE(index, 0) << code;
    EXPECT_GT(font.GetGlyphData(index).size(), 1u) << code;
    EXPECT_GT(font.GetAdvance(index), 0.0f) << code;
  }
  EXPECT_GE(font.FindGlyph(0x20AC), 0);  // the euro sign
  EXPECT_GT(font.GetTopOffset(), 100.0f);
  EXPECT_GT(font.GetMaxHeight(), 20.0f);
  EXPECT_FLOAT_EQ(font.GetGlyphScale(font.FindGlyph('A')), 1.0f);
}

}  // namespace
