#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds vector font images (".mvec", "MVC4"): glyph records sorted by code
// and their byte-coded outlines. Used by the font maker and by tests.
class MvecPath {
 public:
  MvecPath& NewLayer();
  MvecPath& LeftFill(uint8_t index);
  MvecPath& RightFill(uint8_t index);
  MvecPath& MoveTo(int16_t x, int16_t y);
  MvecPath& LineTo(int16_t x, int16_t y);
  MvecPath& CurveTo(int16_t cx, int16_t cy, int16_t x, int16_t y);
  MvecPath& DefineColor(uint8_t r, uint8_t g, uint8_t b);
  MvecPath& End();
  // Raw bytes, for damaged paths in tests.
  MvecPath& Bytes(const std::string& bytes);

  const std::string& Data() const { return mBytes; }

 private:
  void Point(int16_t x, int16_t y);
  std::string mBytes;
};

struct MvecGlyph {
  uint32_t code = 0;
  int16_t left = 0, right = 0, top = 0, bottom = 0, advance = 0;
  MvecPath path;
};

class MvecWriter {
 public:
  // The three header values that readers ignore.
  void SetHeaderValues(uint16_t a, uint16_t b, uint16_t c) { mHeader = {a, b, c}; }
  // Adds a glyph; a later glyph with the same code replaces the earlier one.
  void Add(MvecGlyph glyph);
  // The whole image, glyphs in ascending code order.
  std::string Image() const;

 private:
  std::vector<MvecGlyph> mGlyphs;
  std::vector<uint16_t> mHeader{0, 0, 0};
};
