#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/math/color_f.h"
#include "base/math/rect.h"
#include "base/math/vec2.h"
#include "core/platform/text/string.h"
#include "core/render/text/text_markup.h"

class TFontCache;
class TLvMiniVecDraw;
class TSettingsStore;
class TVecFont;
struct TPixelTarget;

// Decodes the UTF-8 sequence that starts at `index` and leaves `index` on its
// last byte. Lead bytes give the length (4, 3, 2 or 1 bytes); continuation
// bytes give their low 6 bits. A sequence cut short by the end of the text
// stops there.
uint32_t Utf8DecodeAt(const char* text, int length, int& index);

// Layout flags: horizontal alignment of each line and vertical placement of
// the block in the box.
enum TTextLayoutFlag : uint32_t {
  kTextCenter = 1,
  kTextRight = 2,
  kTextVCenter = 4,
  kTextBottom = 8,
};

// One stretch of text in one style. Pen positions are quarter pixels, sizes
// pixels; start and end are byte indices into the text, end inclusive.
struct TTextRun {
  static constexpr int32_t kOpen = -2;

  TTextRun() = default;
  // A run in the markup's current style starting at `start`; with a
  // fallback font the run draws with it and keeps the face's font as its
  // replaced font.
  TTextRun(const TTextMarkup& markup, int32_t start, TVecFont* fallback, TFontCache& fonts);

  TVecFont* font = nullptr;
  float scale = 0.0f;  // quarter pixels per font unit
  int32_t size = 0;    // pixels
  int32_t ascent = 0;  // quarter pixels
  TVecFont* replacedFont = nullptr;
  TColorF color;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool caret = false;
  int32_t start = 0;
  int32_t end = kOpen;
  int32_t x = 0;     // pixels: pen at the start
  int32_t endX = 0;  // pixels: pen at the end
  TString linkId;
  TColorF linkColor;
  float outlineSize = 0.0f;
  TColorF outlineColor;
  int32_t tab = 0;  // quarter pixels: a tab tag ending the run moves the pen here
  int32_t fontDepth = 0;

  bool IsOpen() const { return end == kOpen; }
};

// One laid-out line.
struct TTextLine {
  int32_t height = 0;   // pixels: the largest font size, plus a break tag's pad
  int32_t ascent = 0;   // quarter pixels
  int32_t anchorX = 0;  // pixels
  float offset = 0.0f;  // pixels, scaled when drawing
  std::vector<TTextRun> runs;
};

// What drawing text needs from the display: the rasteriser, the screen
// rectangle (drawing to the display is relative to its top-left corner) and
// the viewport scale when one applies.
struct TTextCanvas {
  TLvMiniVecDraw& drawer;
  TRect screenRect;
  std::optional<float> viewportScale;
};

// A marked-up UTF-8 text laid out in lines for a box: runs of equal style,
// measured with their vector fonts, wrapped at blanks, soft hyphens or
// between characters, placed by alignment. Every setter that changes a value
// lays the text out again; drawing and hit tests only read the lines.
class TTextLayout {
 public:
  static constexpr const char* kDefaultFontName = "__DEFAULT";
  static constexpr int32_t kDefaultFontSize = 16;

  // What shapes every layout besides its own values.
  struct Options {
    bool legacyLineWrap = false;    // an overflowing character stays on its line
    bool textSpriteRender = false;  // the vertical placement that text sprites use

    // From the settings "legacylinewrap" and "textspriterender" (on when
    // greater than 0).
    static Options FromSettings(const TSettingsStore& settings);
  };

  // A new layout, already laid out. A null or empty font name is the
  // built-in font.
  static std::unique_ptr<TTextLayout> Create(TFontCache& fonts, Options options,
                                             const TString& text, int32_t width, int32_t height,
                                             uint32_t flags, const char* fontName, int32_t fontSize,
                                             const TColorF& color);

  TTextLayout(TFontCache& fonts, Options options);
  ~TTextLayout();
  TTextLayout(const TTextLayout&) = delete;
  TTextLayout& operator=(const TTextLayout&) = delete;

  void SetText(const TString& text);
  const TString& GetText() const { return mText; }
  void SetFont(const char* name);
  TString GetFontName() const { return mFontName; }
  void SetFontSize(int32_t size);
  int32_t GetFontSize() const { return mFontSize; }
  void SetSize(int32_t width, int32_t height);
  void SetColor(const TColorF& color);
  const TColorF& GetColor() const { return mColor; }
  void SetFlags(uint32_t flags);
  uint32_t GetFlags() const { return mFlags; }
  // Degrees about a centre in pixels; always lays out again.
  void SetRotation(float degrees, int32_t centreX, int32_t centreY);
  float RotationCos() const { return mCos; }
  float RotationSin() const { return mSin; }

  // Rebuilds the lines.
  void Layout();

  int GetLineCount() const { return static_cast<int>(mLines.size()); }
  const std::vector<std::shared_ptr<TTextLine>>& Lines() const { return mLines; }
  int32_t GetVerticalAnchor() const { return mVerticalAnchor; }
  float GetVerticalOffset() const { return mVerticalOffset; }
  int32_t GetTotalHeight() const { return mTotalHeight; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }

  // The first line of the longest run of last lines that fits the box.
  int GetLastPageFirstLine(float scale, int32_t lineSpacing) const;
  // The link id under a point (unscaled pixels from the layout's origin).
  TString GetLinkAt(int32_t x, int32_t y, int32_t lineSpacing) const;
  // Sets the hovered link from a point (none without one); true when it
  // changed.
  bool UpdateHoverLink(const int32_t* point, int32_t lineSpacing);
  const TString& GetHoverLink() const { return mHoverLink; }
  // The block's bounds at a scale.
  TRect GetTextBounds(float scale) const;

  // Draws the lines with the top-left of the box at `position` (pixels in
  // the target, or from the screen rectangle's corner when there is none).
  // Lines whose bottom passes the clip height are not drawn.
  void Draw(TTextCanvas& canvas, const TVec2& position, uint32_t clipHeight, float scale,
            int32_t lineSpacing, float alpha, const TPixelTarget* target) const;
  // Draw at a rectangle's top-left corner, clipped to its height.
  void DrawInRect(TTextCanvas& canvas, const TRect& rect, float scale, int32_t lineSpacing,
                  float alpha, const TPixelTarget* target) const;

  // Scrolling: the whole part is the first line drawn, the fraction moves
  // the text up by part of a line.
  float firstShownLine = 0.0f;
  // Handed to the rasteriser when drawing into a texture.
  bool replaceWrite = false;
  bool accumulateWrite = false;

 private:
  class LineBuilder;

  TFontCache& mFonts;
  Options mOptions;
  TString mText;
  std::unique_ptr<TTextMarkup> mMarkup;
  int32_t mVerticalAnchor = 0;
  int32_t mTotalHeight = 0;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  float mCos = 1.0f;
  float mSin = 0.0f;
  int32_t mCentreX = 0;
  int32_t mCentreY = 0;
  std::vector<std::shared_ptr<TTextLine>> mLines;
  TString mFontName = kDefaultFontName;
  int32_t mFontSize = kDefaultFontSize;
  TColorF mColor;
  float mVerticalOffset = 0.0f;
  TString mHoverLink;
  uint32_t mFlags = 0;
};
