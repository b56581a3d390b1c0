/*
 * Checks how marked-up text is broken into lines and runs, and where these are placed, using fonts
 * made in memory with round measures so that the expected pixels can be worked out by hand. The
 * fixture hands the default font to a font cache and registers a second font under a file name;
 * Make then lays out a text at font size 25, where one glyph unit is one pixel. The tests read the
 * resulting lines, runs, anchors and bounds, or change a layout through its setters and read it
 * again. Most widths follow from one sum: a lead of 1 pixel plus 10 for each glyph.
 */
#include "core/render/text/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/vec_font.h"
#include "mvec_writer.h"

namespace {

// A font whose numbers are easy to follow: "W" stands 16 units above the
// baseline and "g" reaches 4 below it, so the glyph box is 20 units and at
// font size 25 one unit is 4 quarter pixels (0.8 * 25 * 4 / 20). Every glyph
// is 8 units wide from its left edge at 0 and advances 10: a glyph is 10
// pixels and a line starts with a lead of one pixel.
MvecGlyph Box(uint32_t code, int16_t top = -2048, int16_t bottom = 0) {
  // Raw coordinates count 128 to the unit and y grows downwards: top -2048 is 16 units above the
  // baseline, right 1024 is 8 units and advance 1280 is 10.
  MvecGlyph g;
  g.code = code;
  g.left = 0;
  g.right = 1024;
  g.top = top;
  g.bottom = bottom;
  g.advance = 1280;
  g.path.MoveTo(0, top)
      .LeftFill(1)
      .LineTo(1024, top)
      .LineTo(1024, bottom)
      .LineTo(0, bottom)
      .LineTo(0, top)
      .End();
  return g;
}

std::string LayoutFixtureFont(const std::string& codes, bool softHyphen) {
  MvecWriter writer;
  for (char c : codes) writer.Add(Box(static_cast<uint8_t>(c)));
  writer.Add(Box('W'));
  writer.Add(Box('g', -1024, 512));
  // A bar from 8 to 4 units above the baseline. It is optional so that a font without a soft
  // hyphen can be built too.
  if (softHyphen) writer.Add(Box(0xAD, -1024, -512));
  return writer.Image();
}

// Built once and kept for the whole run, because the fixture passes on a bare pointer to these
// bytes.
const std::string& DefaultImage() {
  static const std::string image =
      LayoutFixtureFont(" abcdefghijklmnopqrstuvwxyz0123456789.,", true);
  return image;
}

// The same shapes without "x" and with every glyph advancing 10 units too.
const std::string& FaceImage() {
  static const std::string image = LayoutFixtureFont(" abcdefghijklmnopqrstuvwyz", false);
  return image;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest()
      : fonts({reinterpret_cast<const uint8_t*>(DefaultImage().data()), DefaultImage().size()}) {
    // The cache is already constructed here, but the face is looked up by name only when a test
    // asks for it, so registering it now is early enough.
    RegisterMemoryFileAs("fonts/face.mvec", FaceImage().data(),
                         static_cast<unsigned>(FaceImage().size()));
  }
  // The registration is made outside the fixture object and would outlast it, so the name is
  // cleared for the tests that follow.
  ~TextLayoutTest() override { RegisterMemoryFileAs("fonts/face.mvec", nullptr, 0); }

  std::unique_ptr<TTextLayout> Make(const std::string& text, int32_t width, uint32_t flags = 0,
                                    TTextLayout::Options options = {}, int32_t height = 100,
                                    const char* font = nullptr) {
    return TTextLayout::Create(fonts, options, text.c_str(), width, height, flags, font, 25,
                               TColorF(1, 1, 1, 1));
  }

  // The characters of each line as the runs cover them (a run's end is the
  // first byte of its last character).
  static std::vector<std::string> LineTexts(const TTextLayout& layout) {
    std::vector<std::string> out;
    const std::string text = layout.GetText().CStr();
    for (const auto& line : layout.Lines()) {
      std::string s;
      for (const TTextRun& run : line->runs) {
        // The end is inclusive. For a two-byte character it names the lead byte, so the loop body
        // has to step over the second byte itself.
        for (int i = run.start; i <= run.end; ++i) {
          const auto byte = static_cast<uint8_t>(text[static_cast<size_t>(i)]);
          if (byte == 0xC2) {
            s += '-';  // the soft hyphen's two bytes
            ++i;
          } else {
            s += text[static_cast<size_t>(i)];
          }
        }
      }
      out.push_back(s);
    }
    return out;
  }

  // Hands out the font pointers that the runs carry, which lets tests compare fonts by address.
  TFontCache fonts;
};

using Lines = std::vector<std::string>;

TEST_F(TextLayoutTest, WrapsAtBlanksSoftHyphensAndInsideWords) {
  struct Case {
    const char* label;
    std::string text;
    int32_t width;
    bool legacy;
    Lines lines;
  };
  // A line fits while its end stays below the width. "one two" ends at 1 + 7 * 10 = 71, so it fits
  // in 72 but breaks in 71. In 15 pixels one glyph ends at 11 and a second at 21, so each letter
  // gets its own line; the legacy rule leaves the glyph that overflows on the line, giving pairs.
  // A box of 1 pixel still takes one glyph per line, or the layout could not advance. "abc-" ends
  // at 41 and fits in 45.
  const Case cases[] = {
      {"fits", "one two", 72, false, {"one two"}},
      {"blank, dropped", "one two", 71, false, {"one", "two"}},
      {"line feed, not drawn", "a\nb", 100, false, {"a", "b"}},
      {"one long word", "abcdef", 15, false, {"a", "b", "c", "d", "e", "f"}},
      {"legacy keeps the overflow", "abcdef", 15, true, {"ab", "cd", "ef"}},
      {"box narrower than a glyph", "abc", 1, false, {"a", "b", "c"}},
      {"soft hyphen breaks",
       "abc\xC2\xAD"
       "def",
       45,
       false,
       {"abc-", "def"}},
      {"soft hyphen unused",
       "abc\xC2\xAD"
       "def",
       100,
       false,
       {"abcdef"}},
      {"escaped tag is text", "a\\<b>", 100, false, {"a\\<b>"}},
      {"blank in an earlier run", "ab <b>cdefgh</b>", 70, false, {"ab", "cdefgh"}},
  };
  for (const Case& c : cases) {
    TTextLayout::Options options;
    options.legacyLineWrap = c.legacy;
    const auto layout = Make(c.text, c.width, 0, options);
    EXPECT_EQ(LineTexts(*layout), c.lines) << c.label;
  }
}

TEST_F(TextLayoutTest, OptionsFollowTheSettings) {
  TSettingsStore settings;
  EXPECT_FALSE(TTextLayout::Options::FromSettings(settings).legacyLineWrap);
  EXPECT_FALSE(TTextLayout::Options::FromSettings(settings).textSpriteRender);
  settings.SetConfig("legacylinewrap", "1");
  // A number other than 1 switches the option on as well; 0 below switches it off again.
  settings.SetConfig("textspriterender", "2");
  EXPECT_TRUE(TTextLayout::Options::FromSettings(settings).legacyLineWrap);
  EXPECT_TRUE(TTextLayout::Options::FromSettings(settings).textSpriteRender);
  settings.SetConfig("textspriterender", "0");
  EXPECT_FALSE(TTextLayout::Options::FromSettings(settings).textSpriteRender);
}

TEST_F(TextLayoutTest, LineMetricsAndWidths) {
  const auto layout = Make("one two", 71);
  ASSERT_EQ(layout->GetLineCount(), 2);
  const TTextLine& first = *layout->Lines()[0];
  EXPECT_EQ(first.height, 25);
  // (top offset 16 + 0.1875 * 20) * 4 quarter pixels per unit.
  EXPECT_EQ(first.ascent, 79);
  EXPECT_EQ(first.runs.back().endX, 31);  // the one-pixel lead and three glyphs
  // Two lines of 25.
  EXPECT_EQ(layout->GetTotalHeight(), 50);

  // When the word fits, the soft hyphen takes no space.
  const auto hyphen = Make("abc\xC2\xAD"
                           "def",
                           100);
  // 1 + 6 * 10, with nothing added for the hyphen between the two halves.
  EXPECT_EQ(hyphen->Lines()[0]->runs.back().endX, 61);
  // When it breaks there, the hyphen ends the line.
  const auto broken = Make("abc\xC2\xAD"
                           "def",
                           45);
  // 1 + 3 * 10 for the letters and 10 more for the visible hyphen.
  EXPECT_EQ(broken->Lines()[0]->runs.back().endX, 41);
}

TEST_F(TextLayoutTest, EmptyTextAndPaddedBreaks) {
  const auto empty = Make("", 100, kTextVCenter);
  EXPECT_EQ(empty->GetLineCount(), 0);
  EXPECT_EQ(empty->GetTotalHeight(), 0);
  // Without lines the bounds shrink to a point, still placed by the flags: half of the 100 pixel
  // height.
  EXPECT_EQ(empty->GetTextBounds(1.0f), TRect(0, 50, 0, 50));

  const auto padded = Make("a<br pad='10'>b", 100);
  ASSERT_EQ(padded->GetLineCount(), 2);
  // The padding of 10 belongs to the line that the break ends, not to the one after it.
  EXPECT_EQ(padded->Lines()[0]->height, 35);
  EXPECT_EQ(padded->Lines()[1]->height, 25);
}

TEST_F(TextLayoutTest, AlignmentOfLinesAndBlock) {
  struct Case {
    const char* label;
    uint32_t flags;
    int32_t anchor;
    // A fractional shift relative to the anchor. For "ab" it is minus half the end (-10.5) when
    // centred and minus the whole end (-21) at the right, plus 1.5 in each case.
    float offset;
  };
  // "ab" ends at 21 pixels, lead one pixel.
  const Case cases[] = {
      {"left", 0, 0, 1.5f},
      {"centre", kTextCenter, 50, -10.5f + 1.5f},
      {"right: one pixel inside", kTextRight, 99, -21.0f + 1.5f},
      {"centre wins", kTextCenter | kTextRight, 50, -10.5f + 1.5f},
  };
  for (const Case& c : cases) {
    const auto layout = Make("ab", 100, c.flags);
    EXPECT_EQ(layout->Lines()[0]->anchorX, c.anchor) << c.label;
    EXPECT_FLOAT_EQ(layout->Lines()[0]->offset, c.offset) << c.label;
  }

  const auto outlined = Make("<outline size='3'>ab", 100, kTextRight);
  // The right anchor of 99 moves in by the outline size of 3, which leaves room for the outline.
  EXPECT_EQ(outlined->Lines()[0]->anchorX, 96);

  // Three lines of 20 make a block of 60. Centred, it hangs half its height above the middle at
  // 50; at the bottom, its full height above 100.
  auto block = TTextLayout::Create(fonts, {}, "a\nb\nc", 100, 100, kTextVCenter, nullptr, 20,
                                   TColorF(1, 1, 1, 1));
  EXPECT_EQ(block->GetVerticalAnchor(), 50);
  EXPECT_FLOAT_EQ(block->GetVerticalOffset(), -30.0f);
  block->SetFlags(kTextBottom);
  EXPECT_EQ(block->GetVerticalAnchor(), 100);
  EXPECT_FLOAT_EQ(block->GetVerticalOffset(), -60.0f);
}

TEST_F(TextLayoutTest, AlignmentTagsEndTheLineAndHoldUntilClosed) {
  const auto layout = Make("ab<center>cd<br>ef</center>gh", 100);
  // A line has a single anchor, so a change of alignment has to start a new one. The break inside
  // the centred part does not end the centring.
  EXPECT_EQ(LineTexts(*layout), (Lines{"ab", "cd", "ef", "gh"}));
  const auto& lines = layout->Lines();
  EXPECT_EQ(lines[0]->anchorX, 0);
  EXPECT_EQ(lines[1]->anchorX, 50);
  EXPECT_EQ(lines[2]->anchorX, 50);
  EXPECT_EQ(lines[3]->anchorX, 0);
}

TEST_F(TextLayoutTest, TabsMoveThePen) {
  const auto layout = Make("a<tab pos='40'>b", 100);
  ASSERT_EQ(layout->GetLineCount(), 1);
  const auto& runs = layout->Lines()[0]->runs;
  ASSERT_EQ(runs.size(), 2u);
  // The run before the tab carries the position, in quarter pixels: 40 * 4.
  EXPECT_EQ(runs[0].tab, 160);
  EXPECT_EQ(runs[1].x, 40);
  // 40 plus one advance; the lead of a line start is not added again after a tab.
  EXPECT_EQ(runs[1].endX, 50);
}

TEST_F(TextLayoutTest, MissingGlyphsFallBackToTheDefaultFontAndReturn) {
  const auto layout = Make("axb", 100, 0, {}, 100, "fonts/face.mvec");
  const auto& runs = layout->Lines()[0]->runs;
  TVecFont* face = fonts.GetFont("fonts/face.mvec");
  TVecFont* fallback = fonts.GetFont(TFontCache::kDefaultFontFile);
  // A name without a font file would share the fallback, and the comparisons below would then
  // prove nothing.
  ASSERT_NE(face, fallback);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].font, face);
  EXPECT_EQ(runs[1].font, fallback);
  // Remembers the font that was replaced, so that "b" can go back to it.
  EXPECT_EQ(runs[1].replacedFont, face);
  EXPECT_EQ(runs[2].font, face);
  EXPECT_EQ(runs[2].endX, 31);  // "x" is measured with the default font

  // A character in no font takes no space.
  const auto missing = Make("a\xE4\xB8\x80"
                            "b",
                            100);
  // 1 + 2 * 10: the three bytes between "a" and "b" add nothing.
  EXPECT_EQ(missing->Lines()[0]->runs.back().endX, 21);
}

TEST_F(TextLayoutTest, LinksAndBounds) {
  auto layout = Make("ab <a id='more' color='ff0000'>cd</a>", 100);
  EXPECT_EQ(layout->GetLinkAt(0, 5, 0), TString());
  EXPECT_EQ(layout->GetLinkAt(3, 5, 0), TString());
  // "ab " ends at 31, so "c" covers about 31 to 41 and x 40 falls on the link.
  EXPECT_EQ(layout->GetLinkAt(40, 5, 0), TString("more"));
  EXPECT_EQ(layout->GetLinkAt(40, 30, 0), TString());  // below the line

  const int32_t point[] = {40, 5};
  EXPECT_TRUE(layout->UpdateHoverLink(point, 0));
  // The result tells whether the hovered link changed. The same point again changes nothing, while
  // a null point below leaves the link and so counts as a change.
  EXPECT_FALSE(layout->UpdateHoverLink(point, 0));
  EXPECT_EQ(layout->GetHoverLink(), TString("more"));
  EXPECT_TRUE(layout->UpdateHoverLink(nullptr, 0));

  const TRect bounds = layout->GetTextBounds(2.0f);
  EXPECT_EQ(bounds.left, 3);  // run x 0 plus the line offset 1.5, scaled
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.bottom, 50);
}

TEST_F(TextLayoutTest, SettersLayOutOnlyOnChange) {
  auto layout = Make("ab", 100, 0, {}, 100, "fonts/face.mvec");
  // Null and the empty string both select the default font, under one name.
  layout->SetFont(nullptr);
  EXPECT_EQ(layout->GetFontName(), TString("__DEFAULT"));
  layout->SetFont("");
  EXPECT_EQ(layout->GetFontName(), TString("__DEFAULT"));
  layout->SetText("one two");
  layout->SetSize(71, 100);
  EXPECT_EQ(layout->GetLineCount(), 2);
  layout->SetFontSize(50);
  EXPECT_EQ(layout->Lines()[0]->height, 50);
  EXPECT_EQ(layout->GetLastPageFirstLine(1.5f, 0), 1);
  EXPECT_EQ(layout->GetLastPageFirstLine(1.0f, 0), 0);
}

TEST_F(TextLayoutTest, FontCacheFallsBackAndKeepsEachName) {
  TVecFont* missing = fonts.GetFont("fonts/none.mvec");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->FindGlyph('x') >= 0, true);  // the fallback
  // Names without a file of their own share the fallback, not a copy each.
  EXPECT_EQ(missing, fonts.GetFont(TFontCache::kDefaultFontFile));
  EXPECT_EQ(fonts.GetFont("fonts/none.mvec"), missing);

  // Without a default image there is nothing to fall back to, so the caller gets null, yet the
  // cache still holds an entry.
  TFontCache empty({});
  EXPECT_EQ(empty.GetFont("__DEFAULT"), nullptr);
  EXPECT_EQ(empty.Size(), 1u);
}

}  // namespace
