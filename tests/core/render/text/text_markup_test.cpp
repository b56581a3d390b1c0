/*
 * Checks how tags inside a text are recognised and what they do to the current style. NormaliseTag
 * squeezes a raw tag into a compact form, Classify picks its kind from the start of that form, and
 * ParseTag applies it. Lasting effects such as bold, fonts, links and alignment stay in the
 * TTextMarkup object, while effects of a single tag, such as a line break or a tab, come back in a
 * TTextTagResult. State therefore carries over from one Parse call to the next within a test, and
 * the order of the calls matters.
 */
#include "core/render/text/text_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TColorF Bytes(int r, int g, int b, int a) {
  TColorF c;
  c.SetBytes(r, g, b, a);
  return c;
}

class TextMarkupTest : public ::testing::Test {
 protected:
  // Parses one tag with fresh outputs.
  TTextTagResult Parse(const char* text, bool expectTag = true) {
    TTextTagResult result;
    EXPECT_EQ(markup.ParseTag(text, result), expectTag) << text;
    return result;
  }

  // Kept across Parse calls, unlike the result. Each test gets a new fixture and so starts with
  // fresh markup.
  TTextMarkup markup;
};

TEST_F(TextMarkupTest, NormalisesBlanksCaseAndQuotedValues) {
  struct Case {
    const char* text;
    const char* normalised;
    // Counts bytes of the source text with both brackets, not of the shorter normalised form:
    // "<Font Size='20'>x" gives 16. Zero means that no tag starts here.
    size_t consumed;
  };
  const Case cases[] = {
      {"<B>", "<b>", 3},
      {"<Font Size='20'>x", "<fontsize='20'>", 16},
      {"<font face='Fonts/A.mvec'>", "<fontface='Fonts/A.mvec'>", 26},
      {"<font face='My Font'>", "<fontface='My font'>", 21},  // the blank ends value mode
      {"a < b and c > d", "", 0},
      {"<b", "", 0},
      {"plain", "", 0},
  };
  for (const Case& c : cases) {
    std::string normalised;
    EXPECT_EQ(TTextMarkup::NormaliseTag(c.text, normalised), c.consumed) << c.text;
    // The output is compared only when a tag was found.
    if (c.consumed) {
      EXPECT_EQ(normalised, c.normalised) << c.text;
    }
  }
  std::string cut;
  const std::string longTag = "<" + std::string(200, 'q') + ">";
  // The tag has 202 bytes. Both the count and the output stop at the limit, so the bytes beyond it
  // are not consumed.
  EXPECT_EQ(TTextMarkup::NormaliseTag(longTag.c_str(), cut), TTextMarkup::kMaxTagLength);
  EXPECT_EQ(cut.size(), TTextMarkup::kMaxTagLength);
  // A long run without any ">" is not a tag at all.
  const std::string unclosed = "<" + std::string(200, 'q');
  EXPECT_EQ(TTextMarkup::NormaliseTag(unclosed.c_str(), cut), 0u);
}

TEST_F(TextMarkupTest, TagsMatchByPrefixInTheirFixedOrder) {
  struct Case {
    const char* normalised;
    TextTag tag;
  };
  // "<br>" also begins with "<b", so the line break has to be tried before bold. Whatever follows
  // a matching prefix is ignored, which is why "<bandc>" is bold.
  const Case cases[] = {
      {"<br>", TextTag::LineBreak},   {"<b>", TextTag::Bold},
      {"<bold>", TextTag::Bold},      {"<anchor>", TextTag::Link},
      {"</a>", TextTag::EndLink},     {"</p>", TextTag::EndParagraph},
      {"<bandc>", TextTag::Bold},     {"<cursor>", TextTag::Cursor},
      {"<center>", TextTag::Center},  {"</right>", TextTag::EndRight},
      {"<tabpos='1'>", TextTag::Tab}, {"<zz>", TextTag::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(TTextMarkup::Classify(c.normalised), c.tag) << c.normalised;
}

TEST_F(TextMarkupTest, StyleLinkAndCaretTags) {
  EXPECT_EQ(Parse("<B>text").consumed, 3);
  EXPECT_TRUE(markup.bold);
  // Cleared by hand, so that the next check can pass only if the parse sets it again.
  markup.bold = false;
  Parse("< b and c > d");  // normalises to "<bandc>"
  EXPECT_TRUE(markup.bold);
  // One call handles one tag, so "<u>" is not reached.
  Parse("<i><u>");
  EXPECT_TRUE(markup.italic);
  Parse("</B>");
  EXPECT_FALSE(markup.bold);
  EXPECT_TRUE(Parse("<cursor>").caret);
  // A tag further on does not count; the text has to begin with one.
  Parse("a<b>", false);
  markup.bold = false;
  Parse("<blink-ish-thing>");  // prefix "b"
  EXPECT_TRUE(markup.bold);
  // An unknown tag is still a tag: it is consumed in full and its bytes do not remain as text.
  EXPECT_EQ(Parse("<zzz>").consumed, 5);

  markup.BaseFont().color = Bytes(1, 2, 3, 255);
  Parse("<a id='more'>");
  EXPECT_STREQ(markup.linkId.CStr(), "more");
  // A link without a colour of its own takes the colour of the current font.
  EXPECT_EQ(markup.linkColor, Bytes(1, 2, 3, 255));
  Parse("<a id='x' color='#ff000080'>");
  EXPECT_EQ(markup.linkColor, Bytes(0, 0, 0x80, 255));  // low 24 bits: dark blue
  Parse("</a>");
  EXPECT_TRUE(markup.linkId.IsEmpty());
  EXPECT_EQ(markup.linkColor, Bytes(1, 2, 3, 255));
}

TEST_F(TextMarkupTest, FontColoursAndNesting) {
  struct Case {
    const char* tag;
    TColorF color;
  };
  // Here eight digits are read as red, green, blue and alpha, unlike in the link tag, which keeps
  // the low 24 bits. Six digits give full alpha, and text that is no number gives opaque black.
  const Case cases[] = {
      {"<font color='ff0000'>", Bytes(255, 0, 0, 255)},
      {"<font color='#ff000080'>", Bytes(255, 0, 0, 0x80)},
      {"<font color='ff000080'>", Bytes(255, 0, 0, 0x80)},
      {"<font color='00ff0080'>", Bytes(0, 255, 0, 0x80)},
      {"<font color='zz'>", Bytes(0, 0, 0, 255)},
  };
  for (const Case& c : cases) {
    Parse(c.tag);
    EXPECT_EQ(markup.CurrentFont().color, c.color) << c.tag;
    // Closes the level again, so that each colour starts from the base font.
    Parse("</font>");
  }
  markup.BaseFont().size = 16;
  Parse("<font size='20' face='Fonts/A.mvec'>");
  EXPECT_EQ(markup.CurrentFont().size, 20);
  EXPECT_STREQ(markup.CurrentFont().face.CStr(), "Fonts/A.mvec");
  Parse("<font color='ffffff'>");  // a copy of the level below, recoloured
  EXPECT_EQ(markup.CurrentFont().size, 20);
  Parse("</font>");
  Parse("</font>");
  // Two fonts were opened, so this third closing tag finds only the base and must leave it alone.
  Parse("</font>");  // never below the base
  EXPECT_EQ(markup.FontDepth(), 0);
  EXPECT_EQ(markup.CurrentFont().size, 16);

  for (int i = 1; i <= 33; ++i) {
    Parse(("<font size='" + std::to_string(i) + "'>").c_str());
  }
  // Depth goes on counting after storage is full. Sizes 32 and 33 are not stored, so 31 stays
  // current, but their closing tags are still matched and 33 of them lead back to the base.
  EXPECT_EQ(markup.FontDepth(), 33);
  EXPECT_EQ(markup.CurrentFont().size, 31);  // the last stored level
  for (int i = 0; i < 33; ++i) Parse("</font>");
  EXPECT_EQ(markup.FontDepth(), 0);
  EXPECT_EQ(markup.CurrentFont().size, 16);
}

TEST_F(TextMarkupTest, AlignmentOutlineTabAndBreaks) {
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Layout);
  // Reported as a change even though nothing was open to close.
  EXPECT_TRUE(Parse("</center>").alignmentChanged);  // nothing open: still the layout's own
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Layout);
  Parse("<center>");
  Parse("<right>");
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Right);
  Parse("</center>");  // closing tags are interchangeable
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Center);
  for (int i = 0; i < 40; ++i) Parse("<left>");
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Left);
  // One more than the 40 just opened, because "<center>" from above is still open below them.
  for (int i = 0; i < 41; ++i) Parse("</left>");
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Layout);

  Parse("<outline>");
  EXPECT_EQ(markup.outlineSize, 2.0f);
  EXPECT_EQ(markup.outlineColor, TColorF());
  Parse("<outline color='00ff00' size='3'>");
  EXPECT_EQ(markup.outlineSize, 3.0f);
  EXPECT_EQ(markup.outlineColor, Bytes(0, 255, 0, 255));
  Parse("<outline size='4'>");
  EXPECT_EQ(markup.outlineColor, Bytes(0, 255, 0, 255));  // kept when not given
  Parse("</outline>");
  EXPECT_EQ(markup.outlineSize, 0.0f);
  EXPECT_EQ(markup.outlineColor, TColorF());

  // Given in pixels and returned in quarter pixels: 40 * 4.
  EXPECT_EQ(Parse("<tab pos='40'>").tabPosition, 160);
  EXPECT_EQ(Parse("<tab pos='0'>").tabPosition, 0);
  TTextTagResult brk = Parse("<br pad='10'>");
  EXPECT_TRUE(brk.lineBreak);
  EXPECT_EQ(brk.pad, 10);
  EXPECT_TRUE(Parse("</p>").lineBreak);
  EXPECT_EQ(Parse("<br>").pad, 0);

  markup.bold = true;
  markup.Reset();
  EXPECT_FALSE(markup.bold);
  EXPECT_EQ(markup.CurrentAlignment(), TextAlignment::Layout);
}

}  // namespace
