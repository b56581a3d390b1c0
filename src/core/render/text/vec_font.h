#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/platform/text/string.h"

#include "core/render/content/vector_path.h"

// A vector font image (".mvec", magic "MVC4"), little-endian:
//   0   "MVC4"
//   4   u16 glyph count N
//   6   three u16 values nothing reads (the font maker writes its em size,
//       ascender and descender there)
//   12  N glyph records of 18 bytes, by ascending character code:
//       u32 code, i16 left, i16 right, i16 top, i16 bottom, i16 advance,
//       u32 offset of the outline from the start of the image
//   ... the outlines: byte-coded paths (vector_path.h).
// Coordinates are font units, 128 to a pixel at scale 1; y grows downwards
// from the baseline, so letters have a negative top.
inline constexpr size_t kVecFontHeaderSize = 12;
inline constexpr size_t kVecFontRecordSize = 18;
inline constexpr float kVecFontUnitsPerPixel = 128.0f;


// One font image with its glyph table, line metrics and per-glyph fit
// scales, computed once at load.
class TVecFont {
 public:
  // The fractions of a line box below and above the glyph box (which takes
  // the remaining 80 %).
  static constexpr float kLineBelow = 0.05f;
  static constexpr float kLineAbove = 0.15f;

  // Takes the image. An empty image or a wrong magic gives a font without
  // glyphs; so does a glyph table that runs past the image. A glyph whose
  // outline lies outside the image, or runs off its end without the end
  // command, keeps its metrics but has no outline. Each of these is the
  // font's damage (GetDamage), for the loader to name with the file.
  explicit TVecFont(std::vector<uint8_t> image);

  // What is wrong with the image, in a few words; empty for a sound font.
  const TString& GetDamage() const { return mDamage; }

  int GlyphCount() const { return static_cast<int>(mCodes.size()); }
  // The index of the glyph for a character code, or -1.
  int FindGlyph(uint32_t code) const;
  // The glyph's path, from its first command to the end of the image; empty
  // for an index outside the table or a glyph without an outline.
  std::span<const uint8_t> GetGlyphData(int index) const;
  // In pixels at scale 1 (font units / 128); 0 outside the table.
  float GetAdvance(int index) const;
  float GetMinX(int index) const;
  float GetMaxX(int index) const;
  float GetTop(int index) const;
  float GetBottom(int index) const;
  // The size factor that fits the glyph in the line box; 1 outside the table.
  float GetGlyphScale(int index) const;

  // From the top of the glyph box to the baseline: the height of "W".
  float GetTopOffset() const { return mTopOffset; }
  // The deepest descent of the ASCII glyphs, the underscore excepted.
  float GetMaxHeight() const { return mMaxDescent; }
  float GetScale() const { return mScale; }
  bool GetFlag() const { return mFlag; }
  static float GetStyleFactor() { return 1.0f - kLineAbove - kLineBelow; }
  // The line box's extra room above the glyph box (`above`) or below it.
  float ComputeLineMetrics(bool above) const;

 private:
  struct Record {
    int16_t left, right, top, bottom, advance;
    uint32_t offset;
  };
  Record ReadRecord(size_t index) const;
  // The length of the path at `offset`, through its end command; 0 when it
  // is malformed or runs off the image.
  size_t PathLength(size_t offset) const;

  std::vector<uint8_t> mImage;
  std::vector<uint32_t> mCodes;
  std::vector<float> mFitScales;
  std::vector<uint8_t> mHasOutline;
  float mTopOffset = 0.0f;
  float mMaxDescent = 0.0f;
  bool mFlag = false;
  float mScale = 1.0f;
  TString mDamage;
};
