/*
 * Reads a font image made of a header, glyph records and path bytes, and answers queries about its
 * glyphs. The constructor checks the image, collects codes and usable outlines, then derives the
 * line's extents and a fit scale for each glyph. The image stays in memory, and the getters decode
 * records from it on demand.
 */
#include "core/render/text/vec_font.h"

#include <algorithm>
#include <cstring>


namespace {

// Put together byte by byte, so neither alignment nor the machine's byte order matters.
uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

uint32_t ReadU32(const uint8_t* at) {
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
         (uint32_t{at[3]} << 24);
}

int16_t ReadI16(const uint8_t* at) { return static_cast<int16_t>(ReadU16(at)); }

}  // namespace

TVecFont::TVecFont(std::vector<uint8_t> image) : mImage(std::move(image)) {
  if (mImage.empty()) {
    mDamage = "the font file is empty";
    return;
  }
  if (mImage.size() < kVecFontHeaderSize || std::memcmp(mImage.data(), "MVC4", 4) != 0) {
    mDamage = "the file is no font (it does not begin with the font header \"MVC4\")";
    return;
  }
  const size_t count = ReadU16(mImage.data() + 4);
  // ReadRecord checks no bounds and relies on this test.
  if (kVecFontHeaderSize + count * kVecFontRecordSize > mImage.size()) {
    mDamage = TString::Format("the font's %zu glyph records do not fit in its %zu bytes", count,
                              mImage.size());
    return;
  }
  mCodes.resize(count);
  mHasOutline.resize(count);
  size_t broken = 0;
  for (size_t i = 0; i < count; ++i) {
    mCodes[i] = ReadU32(mImage.data() + kVecFontHeaderSize + i * kVecFontRecordSize);
    // A glyph with a broken outline can still be found and keeps its advance; only its path comes
    // back empty.
    mHasOutline[i] = PathLength(ReadRecord(i).offset) > 0;
    broken += mHasOutline[i] ? 0 : 1;
  }
  if (broken)
    mDamage = TString::Format("%zu glyph outlines of the font are damaged and will not be drawn",
                              broken);

  const int w = FindGlyph('W');
  // Tops above the baseline are negative in the records, hence the sign.
  if (w >= 0) mTopOffset = -ReadRecord(w).top / kVecFontUnitsPerPixel;
  // The codes must ascend: this loop stops at the first one beyond ASCII, and FindGlyph searches
  // by halving.
  for (size_t i = 0; i < count && mCodes[i] < 128; ++i) {
    if (mCodes[i] == '_') continue;
    mMaxDescent = std::max(mMaxDescent, ReadRecord(i).bottom / kVecFontUnitsPerPixel);
  }

  // Needs the final top offset and descent, as ComputeLineMetrics adds them up.
  const float above = mTopOffset + ComputeLineMetrics(true);
  const float below = mMaxDescent + ComputeLineMetrics(false);
  mFitScales.assign(count, 1.0f);
  for (size_t i = 0; i < count; ++i) {
    const Record r = ReadRecord(i);
    // A side of the box without height cannot be overflowed in proportion.
    const float ra = above > 0.0f ? (-r.top / kVecFontUnitsPerPixel) / above : 0.0f;
    const float rb = below > 0.0f ? (r.bottom / kVecFontUnitsPerPixel) / below : 0.0f;
    // The worse side decides: a glyph reaching 25 where 20 is available has ratio 1.25 and is
    // scaled by 0.8.
    if (ra > 1.0f || rb > 1.0f) mFitScales[i] = 1.0f / std::max(ra, rb);
  }
}

TVecFont::Record TVecFont::ReadRecord(size_t index) const {
  const uint8_t* at = mImage.data() + kVecFontHeaderSize + index * kVecFontRecordSize;
  return {ReadI16(at + 4), ReadI16(at + 6), ReadI16(at + 8), ReadI16(at + 10), ReadI16(at + 12),
          ReadU32(at + 14)};
}

// Walks the commands up to and including End. An unknown command, operands running past the image
// or a missing End gives 0, which marks the outline as unusable.
size_t TVecFont::PathLength(size_t offset) const {
  size_t at = offset;
  while (at < mImage.size()) {
    const uint8_t command = mImage[at];
    const int operands = VectorPathOperandSize(command);
    if (operands < 0) return 0;
    at += 1 + static_cast<size_t>(operands);
    if (at > mImage.size()) return 0;
    if (command == static_cast<uint8_t>(VectorPathCommand::End)) return at - offset;
  }
  return 0;
}

int TVecFont::FindGlyph(uint32_t code) const {
  int low = 0;
  int high = GlyphCount() - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (mCodes[middle] == code) return middle;
    if (mCodes[middle] > code) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return -1;
}

std::span<const uint8_t> TVecFont::GetGlyphData(int index) const {
  if (index < 0 || index >= GlyphCount() || !mHasOutline[index]) return {};
  const uint32_t offset = ReadRecord(index).offset;
  // The span points into the font's own image, so it must not outlive the font.
  return std::span<const uint8_t>(mImage).subspan(offset, PathLength(offset));
}

// An index out of range gives 0, so the -1 from FindGlyph can be passed straight in.
float TVecFont::GetAdvance(int index) const {
  return index < 0 || index >= GlyphCount() ? 0.0f : ReadRecord(index).advance / kVecFontUnitsPerPixel;
}

float TVecFont::GetMinX(int index) const {
  return index < 0 || index >= GlyphCount() ? 0.0f : ReadRecord(index).left / kVecFontUnitsPerPixel;
}

float TVecFont::GetMaxX(int index) const {
  return index < 0 || index >= GlyphCount() ? 0.0f : ReadRecord(index).right / kVecFontUnitsPerPixel;
}

float TVecFont::GetTop(int index) const {
  return index < 0 || index >= GlyphCount() ? 0.0f : ReadRecord(index).top / kVecFontUnitsPerPixel;
}

float TVecFont::GetBottom(int index) const {
  return index < 0 || index >= GlyphCount() ? 0.0f : ReadRecord(index).bottom / kVecFontUnitsPerPixel;
}

float TVecFont::GetGlyphScale(int index) const {
  return index < 0 || index >= GlyphCount() ? 1.0f : mFitScales[index];
}

float TVecFont::ComputeLineMetrics(bool above) const {
  const float lineHeight = mTopOffset + mMaxDescent;
  // The two constants are shares of the finished line, not of the glyph height. If both were 0.1,
  // a height of 40 would gain 10, and each side's 5 is a tenth of the resulting 50.
  const float extra = lineHeight * (kLineBelow + kLineAbove) / (1.0f - kLineBelow - kLineAbove);
  return extra * (above ? kLineAbove : kLineBelow) / (kLineBelow + kLineAbove);
}
