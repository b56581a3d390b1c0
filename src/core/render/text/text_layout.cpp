/*
 * Turns marked-up UTF-8 text into lines of styled runs, places the block in its box, and answers
 * link and bounds questions from those lines. Layout() resets the markup state, then makes one
 * LineBuilder per line until the text is used up. The markup state, the fallback-font flag and the
 * alignment override carry over from line to line, while pen and break positions start afresh.
 * Within a line, Build opens runs, Step reads characters and tags until the run closes, and Wrap
 * rewinds to a break when a glyph overflows.
 */
#include "core/render/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/math/clamped_integer.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/text/font_cache.h"
#include "core/render/text/vec_font.h"

namespace {

constexpr uint32_t kSoftHyphen = 0xAD;
constexpr uint32_t kLineFeed = 10;

// Rounds half away from zero.
int32_t RoundToInt(float value) { return ClampedInt32(std::round(value)); }

// A quarter-pixel pen position as whole pixels.
int32_t PenPixels(float pen) { return RoundToInt(pen) / 4; }

// The pen shift of a slant change: italic leans glyphs right above the
// baseline and left below it.
float ItalicShift(const TTextRun& run, bool turningOn) {
  // Without a font there are no metrics to lean by, so the pen stays where it is.
  if (!run.font) return 0.0f;
  return run.scale / 3.0f * (turningOn ? run.font->GetMaxHeight() : run.font->GetTopOffset());
}

}  // namespace

// The caller adds one to reach the next sequence, since `index` is left on the last byte read. For
// C3 A9, the lead gives 3 and the second byte gives 0x29, so the code is 3 * 64 + 0x29 = 0xE9. A
// byte below 192 is its own code.
uint32_t Utf8DecodeAt(const char* text, int length, int& index) {
  const auto lead = static_cast<uint8_t>(text[index]);
  int extra = 0;
  uint32_t code = lead;
  if (lead >= 240) {
    extra = 3;
    code = lead & 0x07;
  } else if (lead >= 224) {
    extra = 2;
    code = lead & 0x0F;
  } else if (lead >= 192) {
    extra = 1;
    code = lead & 0x1F;
  }
  for (; extra > 0 && index + 1 < length; --extra) {
    ++index;
    code = (code << 6) | (static_cast<uint8_t>(text[index]) & 0x3F);
  }
  return code;
}

TTextRun::TTextRun(const TTextMarkup& markup, int32_t startIndex, TVecFont* fallback,
                   TFontCache& fonts)
    : start(startIndex) {
  const TTextFontState& level = markup.CurrentFont();
  font = fonts.GetFont(level.face);
  // The face's own font is kept so that Step can go back to it at the first character it has.
  if (fallback) {
    replacedFont = font;
    font = fallback;
  }
  if (font) {
    // The scale fits top offset plus maximum height to the font size, in quarter pixels. With a
    // style factor of 1, size 16 and a box height of 128 units, it is 16 * 4 / 128 = 0.5.
    const float boxHeight = font->GetTopOffset() + font->GetMaxHeight();
    size = level.size;
    scale = boxHeight > 0.0f
                ? TVecFont::GetStyleFactor() * static_cast<float>(size) * 4.0f / boxHeight
                : 0.0f;
    // A script's absurd font size makes metrics past 32 bits: held to the ends.
    ascent = ClampedInt32((font->ComputeLineMetrics(true) + font->GetTopOffset()) * scale);
  }
  color = level.color;
  bold = markup.bold;
  italic = markup.italic;
  underline = markup.underline;
  linkId = markup.linkId;
  linkColor = markup.linkColor;
  outlineSize = markup.outlineSize;
  outlineColor = markup.outlineColor;
}

// Lays out one line from a byte index: runs, measuring, wrapping, then the
// line's alignment.
class TTextLayout::LineBuilder {
 public:
  LineBuilder(TTextLayout& layout, TVecFont* defaultFont, bool& useFallback)
      : mLayout(layout),
        mText(layout.mText.CStr()),
        mLength(static_cast<int>(layout.mText.Length())),
        mMarkup(*layout.mMarkup),
        mDefaultFont(defaultFont),
        mUseFallback(useFallback) {}

  // Builds the line that starts at `i`; answers the index after it.
  int Build(int i, TTextLine& line, int32_t& alignmentOverride);

 private:
  // Reads one character or tag of the open run at `i`.
  void Step(int& i, TTextLine& line);
  void Wrap(int& i, int charStart, float penBeforeChar, TTextLine& line);
  // Takes the runs back from the line after `keep` runs, the run at `keep`
  // becoming the current one.
  void TakeBack(TTextLine& line, size_t keep);

  TTextLayout& mLayout;
  const char* mText;
  int mLength;
  TTextMarkup& mMarkup;
  TVecFont* mDefaultFont;
  // Owned by Layout(), so a line that ends in the fallback font hands it on to the next line.
  bool& mUseFallback;

  TTextRun mRun;
  // Characters, carets and line-break tags met in the open run. At 0 the run adds nothing to the
  // line's height.
  int mCharacters = 0;
  int mPreviousCharStart = 0;
  // The italic shift added at the start of this run, kept so that a caret can take it back.
  float mRunShift = 0.0f;

  // The pen in quarter pixels from the start of the line.
  float mPen = 0.0f;
  // Zero or negative: how far the next glyph moves back when the last one reached past its
  // advance.
  float mPending = 0.0f;
  bool mLineBreak = false;
  bool mAlignmentChanged = false;
  // Starts false on each line, so a line that begins in italic gets the shift again.
  bool mItalic = false;
  bool mFirstGlyph = true;
  int32_t mPad = 0;
  float mLead = 0.0f;
  float mFirstOutline = 0.0f;
  float mCurrentOutline = 0.0f;
  // The start of the line or its latest blank. Wrap compares it with the overflowing character to
  // see whether that character may be moved to the next line.
  int mWordStart = 0;
  // The latest break opportunities: a blank and a soft hyphen, with the pen,
  // the runs on the line and the font depth there.
  int mBlankIndex = -1;
  float mBlankPen = 0.0f;
  int mBlankDepth = 0;
  int mHyphenIndex = -1;
  float mHyphenPen = 0.0f;
  // The index the open run will have in the line's runs once it is pushed.
  size_t mHyphenRun = 0;
  int mHyphenDepth = 0;
  float mHyphenWidth = 0.0f;
};

int TTextLayout::LineBuilder::Build(int i, TTextLine& line, int32_t& alignmentOverride) {
  const int lineStart = i;
  mWordStart = i;
  // Each pass builds one run. Step closes it by setting its end, and the next pass opens another
  // from the markup state as it then stands.
  while (i < mLength && !mLineBreak) {
    mRun = TTextRun(mMarkup, i, mUseFallback ? mDefaultFont : nullptr, mLayout.mFonts);
    mRun.fontDepth = mMarkup.FontDepth();
    mRun.x = PenPixels(mPen);
    mRunShift = 0.0f;
    if (mRun.italic != mItalic) {
      mRunShift = ItalicShift(mRun, mRun.italic);
      mPen += mRunShift;
      mItalic = mRun.italic;
    }
    mCharacters = 0;
    // A run that closes before its first character ends one byte before its start, which makes it
    // empty.
    mPreviousCharStart = i - 1;
    while (mRun.IsOpen()) Step(i, line);

    mRun.endX = PenPixels(mPen);
    // A run of tags alone must not raise the line, so its size and ascent are dropped.
    if (mCharacters == 0) {
      mRun.size = 0;
      mRun.ascent = 0;
    }
    line.runs.push_back(mRun);
  }
  // However narrow the box, a line takes at least one byte of the text.
  if (i <= lineStart) i = lineStart + 1;
  // Runs taken back by a wrap no longer count for the line's height.
  line.height = 0;
  line.ascent = 0;
  for (const TTextRun& run : line.runs) {
    line.height = std::max(line.height, run.size);
    line.ascent = std::max(line.ascent, run.ascent);
  }

  // The pad is added to the tallest run, not compared with it.
  line.height += mPad;
  const int32_t ex = PenPixels(mPen);
  // An alignment set by a tag wins over the layout flags, and the centre flag wins over the right
  // flag.
  const int32_t alignment =
      alignmentOverride != static_cast<int32_t>(TextAlignment::Layout) ? alignmentOverride
      : (mLayout.mFlags & kTextCenter) ? static_cast<int32_t>(TextAlignment::Center)
      : (mLayout.mFlags & kTextRight)  ? static_cast<int32_t>(TextAlignment::Right)
                                       : static_cast<int32_t>(TextAlignment::Left);
  if (alignment == static_cast<int32_t>(TextAlignment::Center)) {
    line.anchorX = mLayout.mWidth / 2;
    line.offset = -static_cast<float>(ex) * 0.5f;
  } else if (alignment == static_cast<int32_t>(TextAlignment::Right)) {
    // Subtracted in 64 bits so that an extreme width or outline cannot overflow before the result
    // is saturated.
    line.anchorX = SaturatedInt32(int64_t{mLayout.mWidth} - RoundToInt(mCurrentOutline) - 1);
    line.offset = -static_cast<float>(ex);
  } else {
    line.anchorX = RoundToInt(mFirstOutline);
    line.offset = 0.0f;
  }
  // The lead is in quarter pixels and the offset in pixels: a lead of 6 adds 1.5 + 0.5 = 2.
  line.offset += mLead / 4.0f + 0.5f;
  // Done after this line is placed: the line that an alignment tag ends keeps the old alignment,
  // and the new one holds from the next line on.
  if (mAlignmentChanged) alignmentOverride = static_cast<int32_t>(mMarkup.CurrentAlignment());
  return i;
}

void TTextLayout::LineBuilder::Step(int& i, TTextLine& line) {
  TTextTagResult tag;
  // A tag closes the run in front of it, because the text after it may have another style.
  if (mMarkup.ParseTag(mText + i, tag)) {
    if (tag.caret) {
      // A caret at the very start of a run stands where the pen was before the italic shift.
      if (mCharacters == 0) mPen -= mRunShift;
      ++mCharacters;
    }
    if (tag.lineBreak) {
      // Counted as a character so that a line holding only a break keeps the height of its font.
      ++mCharacters;
      mLineBreak = true;
      mPad += tag.pad;
    }
    // For a tag at index 0 this is -1, which still differs from kOpen (-2), so the run counts as
    // closed.
    mRun.end = i - 1;
    mRun.caret = tag.caret;
    i += tag.consumed;
    if (tag.alignmentChanged) {
      mAlignmentChanged = true;
      mLineBreak = true;
    }
    if (tag.tabPosition != 0) {
      mPen = static_cast<float>(tag.tabPosition);
      mRun.tab = tag.tabPosition;
    }
    return;
  }

  ++mCharacters;
  const int charStart = i;
  const float penBeforeChar = mPen;
  uint32_t code = Utf8DecodeAt(mText, mLength, i);
  // A backslash makes the next character plain text, since ParseTag is not asked about it. As the
  // last byte of the text it stands for itself.
  if (code == '\\' && i + 1 < mLength) {
    ++i;
    code = Utf8DecodeAt(mText, mLength, i);
  }
  if (code == ' ') {
    mWordStart = i;
    mBlankIndex = i;
    // Taken before the blank is measured, so a line broken here does not count the blank in its
    // width.
    mBlankPen = mPen;
    mBlankDepth = mMarkup.FontDepth();
    // A blank is a later break than any soft hyphen before it. Wrap tries the hyphen first, so the
    // old one has to go.
    mHyphenIndex = -1;
  }

  bool measured = false;
  if (!mRun.font) {
    // The character is still consumed, but it is not measured and so cannot cause a wrap.
    Log("ERROR: FONT missing in text when attempting to render string %s.", mText);
  } else if (mRun.replacedFont && mRun.replacedFont->FindGlyph(code) >= 0) {
    // The face has this character again: back to it.
    mRun.end = mPreviousCharStart;
    // The character is read again by the next run. That run uses the face's font, where the glyph
    // was just found, so the two fonts cannot keep swapping over it.
    i = charStart;
    mUseFallback = false;
    return;
  } else if (const int glyph = mRun.font->FindGlyph(code); glyph < 0) {
    // Only a character that the default font does have switches to it, so the next run is sure to
    // get past this character.
    if (mDefaultFont && mDefaultFont->FindGlyph(code) >= 0) {
      mRun.end = charStart;
      i = charStart;
      mUseFallback = true;
      return;
    }
    // In no font: the character takes no space.
  } else {
    const TVecFont& font = *mRun.font;
    mPen += mPending;
    const float advance = font.GetAdvance(glyph);
    const float right = font.GetMaxX(glyph);
    // The pen goes to whichever is further, the advance or the glyph's right edge, so the last
    // glyph of a line is measured whole. With advance 10, right edge 12 and scale 2, the pen moves
    // 24 and -4 is left pending, so the next glyph starts at 20.
    if (advance >= right) {
      mPen += advance * mRun.scale;
      mPending = 0.0f;
    } else {
      mPen += right * mRun.scale;
      mPending = (advance - right) * mRun.scale;
    }
    if (mFirstGlyph) {
      // Brings the left edge of the line's first glyph to 4 quarter pixels, one pixel in. An edge
      // at 1.5 gives a lead of 2.5.
      mLead = 4.0f - font.GetMinX(glyph) * mRun.scale;
      mPen += mLead;
      mFirstOutline = mRun.outlineSize;
      mFirstGlyph = false;
    }
    mCurrentOutline = mRun.outlineSize;
    measured = true;
    if (code == kSoftHyphen) mHyphenWidth = std::max(advance, right) * mRun.scale;
  }

  if (code == kLineFeed) {
    mRun.end = charStart - 1;
    mLineBreak = true;
  } else if (measured && RoundToInt(mPen + (mFirstOutline + 1.0f + mCurrentOutline) * 4.0f) >
                             int64_t{mLayout.mWidth} * 4) {
    // The test adds both outlines and one pixel to the pen, in quarter pixels. In a box 100 wide
    // without outlines the limit is 400, so a pen of 396 fits and 397 wraps. The width is
    // multiplied in 64 bits to keep it from overflowing.
    Wrap(i, charStart, penBeforeChar, line);
    return;
  } else if (measured && code == kSoftHyphen) {
    // Reached only when the hyphen itself fits, so a later break here has room to draw it. The
    // saved pen includes the hyphen. The running pen gives its width back and the run ends before
    // it, so it stays out of the line unless Wrap breaks here.
    mHyphenPen = mPen;
    mHyphenIndex = charStart;
    mHyphenRun = line.runs.size();
    mHyphenDepth = mMarkup.FontDepth();
    mPen -= mHyphenWidth;
    mRun.end = mPreviousCharStart;
  }
  // Closes the run at the last byte of the text. Without this, Build would go on stepping past the
  // end.
  if (mRun.IsOpen() && i == mLength - 1) mRun.end = i;
  mPreviousCharStart = charStart;
  ++i;
}

void TTextLayout::LineBuilder::TakeBack(TTextLine& line, size_t keep) {
  // Copied first, because the resize destroys the run at `keep`.
  mRun = line.runs[keep];
  line.runs.resize(keep);
}

void TTextLayout::LineBuilder::Wrap(int& i, int charStart, float penBeforeChar, TTextLine& line) {
  // Tries the soft hyphen, then the blank, then a break at the character itself. Each way sets the
  // pen, the end of the run and the index where the next line starts, and Build then measures the
  // line from them.
  mLineBreak = true;
  if (mHyphenIndex >= 0) {
    // Break at the soft hyphen, which is drawn at the end of the line.
    mPen = mHyphenPen;
    if (mHyphenRun < line.runs.size()) TakeBack(line, mHyphenRun);
    // Step had ended this run before the hyphen. Moving the end onto it puts the hyphen back in
    // the line.
    mRun.end = mHyphenIndex;
    // Decoding finds the hyphen's last byte. For C2 AD at index 7, `last` becomes 8 and the next
    // line starts at 9.
    int last = mHyphenIndex;
    Utf8DecodeAt(mText, mLength, last);
    i = last + 1;
    // Tags after the break are read again on the next line, so the font depth must be the one that
    // held at the break.
    mMarkup.SetFontDepth(mHyphenDepth);
    return;
  }
  // A blank met with the pen at 0 has no width before it, so breaking there would leave an empty
  // line.
  if (mBlankIndex >= 0 && mBlankPen != 0.0f) {
    // Break at the blank, which is dropped.
    mPen = mBlankPen;
    while (mBlankIndex < mRun.start && !line.runs.empty()) TakeBack(line, line.runs.size() - 1);
    // The run now current is the one that holds the blank. It ends before the blank and the next
    // line starts after it, so neither line draws it.
    mRun.end = mBlankIndex - 1;
    i = mBlankIndex + 1;
    mMarkup.SetFontDepth(mBlankDepth);
    return;
  }
  // The first character of a line stays even when it is wider than the box, since moving it on
  // would overflow the next line in the same way.
  if (charStart == mWordStart || mLayout.mOptions.legacyLineWrap) {
    // The character stays: the line ends after it.
    mRun.end = i;
    ++i;
    return;
  }
  // The character starts the next line.
  mPen = penBeforeChar;
  // Ends the run before the character and leaves `i` on it, so that the next line reads it again
  // with its own lead and pen.
  mRun.end = charStart - 1;
  i = charStart;
}

TTextLayout::Options TTextLayout::Options::FromSettings(const TSettingsStore& settings) {
  Options options;
  options.legacyLineWrap = settings.GetLegacyLineWrap();
  options.textSpriteRender = settings.GetConfig(kSettingTextSpriteRender).ToInt() > 0;
  return options;
}

std::unique_ptr<TTextLayout> TTextLayout::Create(TFontCache& fonts, Options options,
                                                 const TString& text, int32_t width, int32_t height,
                                                 uint32_t flags, const char* fontName,
                                                 int32_t fontSize, const TColorF& color) {
  auto layout = std::make_unique<TTextLayout>(fonts, options);
  // The fields are set directly because each setter may lay out again. A single Layout() at the
  // end does it once, with all values in place.
  layout->mFlags = flags;
  layout->mFontName = fontName && *fontName ? fontName : kDefaultFontName;
  layout->mFontSize = fontSize;
  layout->mColor = color;
  layout->mWidth = width;
  layout->mHeight = height;
  layout->mText = text;
  layout->Layout();
  return layout;
}

TTextLayout::TTextLayout(TFontCache& fonts, Options options)
    : mFonts(fonts), mOptions(options), mMarkup(std::make_unique<TTextMarkup>()) {}

TTextLayout::~TTextLayout() = default;

void TTextLayout::SetText(const TString& text) {
  if (mText == text) return;
  mText = text;
  Layout();
}

void TTextLayout::SetFont(const char* name) {
  // Null and empty names become the default name before the comparison, so passing null while the
  // default is set does nothing.
  const TString chosen = name && *name ? name : kDefaultFontName;
  if (mFontName.Compare(chosen) == 0) return;
  mFontName = chosen;
  Layout();
}

void TTextLayout::SetFontSize(int32_t size) {
  if (mFontSize == size) return;
  mFontSize = size;
  Layout();
}

void TTextLayout::SetSize(int32_t width, int32_t height) {
  if (mWidth == width && mHeight == height) return;
  mWidth = width;
  mHeight = height;
  Layout();
}

void TTextLayout::SetColor(const TColorF& color) {
  if (!mColor.NotEqual(color)) return;
  // Runs hold their own colours, taken from the markup's base font, so a new colour needs a new
  // layout.
  mColor = color;
  Layout();
}

void TTextLayout::SetFlags(uint32_t flags) {
  if (mFlags == flags) return;
  mFlags = flags;
  Layout();
}

void TTextLayout::SetRotation(float degrees, int32_t centreX, int32_t centreY) {
  const auto nearly = [](float a, float b) { return b > a - 0.0001f && b < a + 0.0001f; };
  const float radians = degrees * static_cast<float>(M_PI) / 180.0f;
  mCos = std::cos(radians);
  mSin = std::sin(radians);
  // Rounding leaves a full turn slightly off. At 360 degrees the snap gives exactly 1 and 0, the
  // same pair as no rotation.
  if (nearly(1.0f, mCos)) mCos = 1.0f;
  if (nearly(0.0f, mSin)) mSin = 0.0f;
  mCentreX = centreX;
  mCentreY = centreY;
  Layout();
}

void TTextLayout::Layout() {
  mLines.clear();
  // The last layout left the markup in the state at the end of its text. It has to be reset before
  // the base font is set and the first run reads it.
  mMarkup->Reset();
  TTextFontState& base = mMarkup->BaseFont();
  base.face = mFontName;
  base.size = mFontSize;
  base.color = mColor;
  TVecFont* defaultFont = mFonts.GetFont(TFontCache::kDefaultFontFile);
  int32_t alignmentOverride = static_cast<int32_t>(TextAlignment::Layout);
  // Summed wide: lines of a script's absurd font size must not wrap the
  // total round; it stops at the largest height.
  int64_t totalHeight = 0;
  bool useFallback = false;
  const int length = static_cast<int>(mText.Length());
  // An empty text makes no lines and has a total height of 0.
  for (int i = 0; i < length;) {
    auto line = std::make_shared<TTextLine>();
    LineBuilder builder(*this, defaultFont, useFallback);
    i = builder.Build(i, *line, alignmentOverride);
    totalHeight = std::min<int64_t>(totalHeight + line->height, INT32_MAX);
    mLines.push_back(std::move(line));
  }
  mTotalHeight = static_cast<int32_t>(totalHeight);
  // Centring wins when both vertical flags are set. With a box height of 100 and a text height of
  // 40, the anchor is 50 and the offset -20, so the block starts at 30.
  if (mFlags & kTextVCenter) {
    mVerticalAnchor = mHeight / 2;
    mVerticalOffset = -static_cast<float>(mTotalHeight) * 0.5f;
  } else if (mFlags & kTextBottom) {
    mVerticalAnchor = mHeight;
    mVerticalOffset = -static_cast<float>(mTotalHeight);
  } else {
    mVerticalAnchor = 0;
    mVerticalOffset = 0.0f;
  }
}

int TTextLayout::GetLastPageFirstLine(float scale, int32_t lineSpacing) const {
  float sum = 0.0f;
  // Adds up heights from the last line backwards. Three lines of 20 in a box of 50, at scale 1
  // without spacing, reach 60 at index 0, so the answer is 1. If the last line alone is too tall,
  // the answer is the line count, one past the last index.
  for (int index = GetLineCount() - 1; index >= 0; --index) {
    sum += static_cast<float>(mLines[static_cast<size_t>(index)]->height + lineSpacing) * scale;
    if (sum > static_cast<float>(mHeight)) return index + 1;
  }
  return 0;
}

TString TTextLayout::GetLinkAt(int32_t x, int32_t y, int32_t lineSpacing) const {
  float top = static_cast<float>(mVerticalAnchor) + mVerticalOffset;
  // The first shown line sits at the top of the block, so lines scrolled away take no room here.
  const size_t first = ClampedInteger<size_t>(firstShownLine);
  for (size_t index = first; index < mLines.size(); ++index) {
    const TTextLine& line = *mLines[index];
    const float py = static_cast<float>(y);
    // The gap above a line belongs to that line. With spacing 4 and heights of 20, the first line
    // takes -4 up to 20 and the second 20 up to 44, so no point falls between them or in both.
    if (top - static_cast<float>(lineSpacing) <= py && py < top + static_cast<float>(line.height)) {
      const float origin = static_cast<float>(line.anchorX) + line.offset;
      const float px = static_cast<float>(x);
      for (const TTextRun& run : line.runs) {
        // The right end is excluded, so a point where two runs meet belongs to the later one.
        if (static_cast<float>(run.x) + origin <= px &&
            px < static_cast<float>(run.endX) + origin) {
          return run.linkId;
        }
      }
    }
    top += static_cast<float>(line.height + lineSpacing);
  }
  return TString();
}

bool TTextLayout::UpdateHoverLink(const int32_t* point, int32_t lineSpacing) {
  // A null point gives an empty id, which clears the hover.
  const TString link = point ? GetLinkAt(point[0], point[1], lineSpacing) : TString();
  if (link == mHoverLink) return false;
  mHoverLink = link;
  return true;
}

TRect TTextLayout::GetTextBounds(float scale) const {
  TRect bounds;
  bool any = false;
  float left = 0.0f;
  float right = 0.0f;
  const size_t first = ClampedInteger<size_t>(firstShownLine);
  for (size_t index = first; index < mLines.size(); ++index) {
    const TTextLine& line = *mLines[index];
    if (line.runs.empty()) continue;
    const float origin = static_cast<float>(line.anchorX) + line.offset * scale;
    const float l = static_cast<float>(line.runs.front().x) * scale + origin;
    const float r = static_cast<float>(line.runs.back().endX) * scale + origin;
    // The first line with runs sets both edges. Starting from 0 instead would stretch the bounds
    // to the left side of the box.
    left = any ? std::min(left, l) : l;
    right = any ? std::max(right, r) : r;
    any = true;
  }
  bounds.left = ClampedInt32(left);
  bounds.right = ClampedInt32(right);
  bounds.top =
      ClampedInt32(static_cast<double>(mVerticalAnchor) + std::trunc(mVerticalOffset * scale));
  // Uses the height of all lines, including those before the first shown one, whereas left and
  // right come from the shown lines only.
  bounds.bottom =
      ClampedInt32(static_cast<float>(mTotalHeight) * scale + static_cast<float>(bounds.top));
  return bounds;
}
