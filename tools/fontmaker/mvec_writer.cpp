/*
 * Serialises glyphs into a single little-endian byte string. Drawing calls on a path append an
 * opcode byte and its operands, then return the path so that calls chain; the bytes stand in call
 * order. The image is a 12-byte header, the fixed-size records and then the joined outlines, which
 * the records reach by offset.
 */
#include "mvec_writer.h"

#include <algorithm>

namespace {

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// Negative coordinates keep their two's complement bits: -2 is stored as FE FF.
void MvecPath::Point(int16_t x, int16_t y) {
  Put16(mBytes, static_cast<uint16_t>(x));
  Put16(mBytes, static_cast<uint16_t>(y));
}

MvecPath& MvecPath::NewLayer() { mBytes += '\x01'; return *this; }
MvecPath& MvecPath::LeftFill(uint8_t index) { mBytes += '\x02'; mBytes += static_cast<char>(index); return *this; }
MvecPath& MvecPath::RightFill(uint8_t index) { mBytes += '\x03'; mBytes += static_cast<char>(index); return *this; }
MvecPath& MvecPath::MoveTo(int16_t x, int16_t y) { mBytes += '\x04'; Point(x, y); return *this; }
MvecPath& MvecPath::LineTo(int16_t x, int16_t y) { mBytes += '\x05'; Point(x, y); return *this; }

MvecPath& MvecPath::CurveTo(int16_t cx, int16_t cy, int16_t x, int16_t y) {
  mBytes += '\x06';
  Point(cx, cy);
  Point(x, y);
  return *this;
}

MvecPath& MvecPath::DefineColor(uint8_t r, uint8_t g, uint8_t b) {
  mBytes += '\x07';
  mBytes += static_cast<char>(r);
  mBytes += static_cast<char>(g);
  mBytes += static_cast<char>(b);
  return *this;
}

MvecPath& MvecPath::End() { mBytes += '\x08'; return *this; }
MvecPath& MvecPath::Bytes(const std::string& bytes) { mBytes += bytes; return *this; }

void MvecWriter::Add(MvecGlyph glyph) {
  // The lambda reads the code through a reference, so erasing must come before the glyph is moved
  // away.
  auto same = [&glyph](const MvecGlyph& g) { return g.code == glyph.code; };
  mGlyphs.erase(std::remove_if(mGlyphs.begin(), mGlyphs.end(), same), mGlyphs.end());
  mGlyphs.push_back(std::move(glyph));
}

std::string MvecWriter::Image() const {
  std::vector<const MvecGlyph*> sorted;
  for (const MvecGlyph& g : mGlyphs) sorted.push_back(&g);
  // Add keeps codes unique, so the result does not depend on insertion order.
  std::sort(sorted.begin(), sorted.end(),
            [](const MvecGlyph* a, const MvecGlyph* b) { return a->code < b->code; });
  std::string out = "MVC4";
  Put16(out, static_cast<uint16_t>(sorted.size()));
  for (uint16_t v : mHeader) Put16(out, v);
  // Header: 4 + 2 + 3 x 2 = 12 bytes. Record: 4 + 5 x 2 + 4 = 18. With two glyphs the first
  // outline starts at 48.
  uint32_t offset = static_cast<uint32_t>(12 + 18 * sorted.size());
  std::string outlines;
  for (const MvecGlyph* g : sorted) {
    Put32(out, g->code);
    for (int16_t v : {g->left, g->right, g->top, g->bottom, g->advance}) {
      Put16(out, static_cast<uint16_t>(v));
    }
    // Taken before this outline is appended, so it marks the outline's first byte, counted from
    // the image start.
    Put32(out, offset + static_cast<uint32_t>(outlines.size()));
    outlines += g->path.Data();
  }
  return out + outlines;
}
