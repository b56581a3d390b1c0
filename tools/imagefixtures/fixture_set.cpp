#include "fixture_set.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/bytes/byte_order.h"
#include "jp2_fixture_writer.h"
#include "jpeg_fixture_writer.h"
#include "png_fixture_writer.h"
#include "tool_output.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint8_t Byte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

void PutBigEndian32(Bytes& out, std::uint32_t value) {
  base::AppendUnsigned(out, value, 4, base::ByteOrder::kBigEndian);
}

// --- PNG pictures -----------------------------------------------------------

PngPicture RgbaPng() {  // 5 x 3, R = 10 + 40x, G = 5 + 60y, B = 200 - 30x, A = 17(x + 5y)
  PngPicture p{5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, 0};
  for (int y = 0; y < p.height; ++y) {
    Bytes row;
    for (int x = 0; x < p.width; ++x) {
      row.insert(row.end(), {Byte(10 + 40 * x), Byte(5 + 60 * y), Byte(200 - 30 * x), Byte(17 * (x + 5 * y))});
    }
    p.rows.push_back(row);
  }
  return p;
}

PngPicture InterlacedPng() {  // the pixels of RgbaPng, Adam7-interlaced
  PngPicture p = RgbaPng();
  p.interlaced = true;
  return p;
}

PngPicture WidePng() {  // 100 x 60 RGB, R = 2x, G = 4y, B = xy mod 256
  PngPicture p{100, 60, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, 0};
  for (int y = 0; y < p.height; ++y) {
    Bytes row;
    for (int x = 0; x < p.width; ++x) row.insert(row.end(), {Byte(2 * x), Byte(4 * y), Byte(x * y)});
    p.rows.push_back(row);
  }
  return p;
}

PngPicture PalettePng() {  // 4 x 2, 2-bit indices {0,1,2,3} / {3,2,1,0}, tRNS {0, 128}
  PngPicture p{4, 2, PNG_COLOR_TYPE_PALETTE, 2, {}, {}, {}, 0};
  p.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  p.transparency = {0, 128};
  p.rows = {{0b00011011}, {0b11100100}};
  return p;
}

PngPicture OpaquePalettePng() {  // 2 x 1, 8-bit indices {1, 0}, no tRNS
  PngPicture p{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {}, {}, {}, 0};
  p.palette = {10, 20, 30, 40, 50, 60};
  p.rows = {{1, 0}};
  return p;
}

PngPicture GreyPng() {  // 3 x 3, v = 30(x + 3y)
  PngPicture p{3, 3, PNG_COLOR_TYPE_GRAY, 8, {}, {}, {}, 0};
  for (int y = 0; y < 3; ++y) p.rows.push_back({Byte(90 * y), Byte(30 + 90 * y), Byte(60 + 90 * y)});
  return p;
}

PngPicture Grey2BitPng() {  // 4 x 1, 2-bit samples 0, 1, 2, 3
  PngPicture p{4, 1, PNG_COLOR_TYPE_GRAY, 2, {}, {}, {}, 0};
  p.rows = {{0b00011011}};
  return p;
}

PngPicture GreyAlphaPng() {  // 2 x 1, (grey, alpha) = (50, 200), (220, 10)
  PngPicture p{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, {}, {}, 0};
  p.rows = {{50, 200, 220, 10}};
  return p;
}

PngPicture Rgb16Png() {  // 2 x 2, 16-bit RGB, channel c of pixel i = 0x10 (1 + c + 3i) in the high byte, 0xAB low
  PngPicture p{2, 2, PNG_COLOR_TYPE_RGB, 16, {}, {}, {}, 0};
  for (int y = 0; y < 2; ++y) {
    Bytes row;
    for (int x = 0; x < 2; ++x) {
      for (int c = 0; c < 3; ++c) row.insert(row.end(), {Byte(0x10 * (1 + c + 3 * (x + 2 * y))), 0xAB});
    }
    p.rows.push_back(row);
  }
  return p;
}

PngPicture LinearGammaPng() {  // 2 x 1 RGB with gAMA 1.0: (0, 64, 128), (192, 255, 32)
  PngPicture p{2, 1, PNG_COLOR_TYPE_RGB, 8, {}, {}, {}, 1.0};
  p.rows = {{0, 64, 128, 192, 255, 32}};
  return p;
}

PngPicture OnePixelPng() {  // 1 x 1 RGBA (1, 2, 3, 4)
  PngPicture p{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, 0};
  p.rows = {{1, 2, 3, 4}};
  return p;
}

// A PNG whose header claims `width` x `height` RGBA pixels, followed by
// `idat` as its only image data.
Bytes PngWithHeader(std::uint32_t width, std::uint32_t height, const Bytes& idat) {
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  PutBigEndian32(ihdr, width);
  PutBigEndian32(ihdr, height);
  // Byte by byte: GCC 12 wrongly sees the insertion of a list at the end of
  // this vector as a copy out of bounds (-Warray-bounds, inlined from
  // vector::insert).
  for (const int byte : {8, 6, 0, 0, 0}) ihdr.push_back(static_cast<std::uint8_t>(byte));
  for (const Bytes& chunk : {MakePngChunk("IHDR", ihdr), MakePngChunk("IDAT", idat), MakePngChunk("IEND", {})}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

// A RIFF palette ("PAL " form, "data" chunk) holding three entries (1, 2, 3),
// (4, 5, 6), (7, 8, 9); its chunk size counts the version and count fields.
Bytes RiffPalette() {
  Bytes file = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'P', 'A', 'L', ' ', 'd', 'a', 't', 'a', 16, 0, 0, 0, 0x00, 0x03, 3, 0};
  for (int entry = 0; entry < 3; ++entry) {
    file.insert(file.end(), {Byte(3 * entry + 1), Byte(3 * entry + 2), Byte(3 * entry + 3), 0});
  }
  return file;
}

// Offset of the data of the first chunk of `type`, or 0.
size_t PngChunkData(const Bytes& file, const char* type) {
  size_t at = 8;
  while (at + 8 <= file.size()) {
    const std::uint32_t length = base::LoadBigEndian32(file.data() + at);
    if (std::string(file.begin() + static_cast<long>(at) + 4, file.begin() + static_cast<long>(at) + 8) == type) {
      return at + 8;
    }
    at += 12 + length;
  }
  return 0;
}

// --- JPEG pictures ----------------------------------------------------------

// 16 x 8 in two flat 8 x 8 blocks: left (200, 40, 40), right (30, 90, 220);
// grey: left 60, right 190.
JpegPicture TwoBlockJpeg(int components, bool progressive) {
  JpegPicture p{16, 8, components, {}, 100, progressive};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (components == 1) {
        p.samples.push_back(x < 8 ? 60 : 190);
      } else if (x < 8) {
        p.samples.insert(p.samples.end(), {200, 40, 40});
      } else {
        p.samples.insert(p.samples.end(), {30, 90, 220});
      }
    }
  }
  return p;
}

JpegPicture BusyJpeg() {  // 48 x 40 of busy colours, large enough to cut inside its scan
  JpegPicture p{48, 40, 3, {}, 100, false};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      p.samples.insert(p.samples.end(), {Byte(x * 37 + y * 11), Byte(x * y * 7), Byte(255 - x * 13 + y * 29)});
    }
  }
  return p;
}

// The image size fields of the first SOF0/SOF2 marker set to `side`.
Bytes JpegWithSize(Bytes file, int side) {
  for (size_t i = 2; i + 9 < file.size(); ++i) {
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = Byte(side >> 8);
      file[i + 6] = Byte(side);
      file[i + 7] = Byte(side >> 8);
      file[i + 8] = Byte(side);
      break;
    }
  }
  return file;
}

// --- JPEG-2000 pictures -----------------------------------------------------

// 3 x 2: R = 20 + 80x + y, G = 200 - 60x + 10y, B = 30(x + y) + 7,
// opacity A = 40x + 100y + 5.
Jp2Picture ColourJp2(bool withOpacity, Jp2Container container) {
  Jp2Picture p{
      3,
      2,
      container == Jp2Container::kCodestream ? Jp2ColourSpace::kUnspecified : Jp2ColourSpace::kSrgb,
      container,
      {},
      0};
  Jp2Component r, g, b, a;
  a.opacity = true;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      r.samples.push_back(20 + 80 * x + y);
      g.samples.push_back(200 - 60 * x + 10 * y);
      b.samples.push_back(30 * (x + y) + 7);
      a.samples.push_back(40 * x + 100 * y + 5);
    }
  }
  p.components = {r, g, b};
  if (withOpacity) p.components.push_back(a);
  return p;
}

// Grey 3 x 2 at `precision` bits; 8 bits: v = 40x + 90y + 3; 4 bits: v = x + 3y + 10.
Jp2Picture GreyJp2(int precision) {
  Jp2Picture p{3, 2, Jp2ColourSpace::kGrey, Jp2Container::kJp2File, {}, 0};
  Jp2Component v;
  v.precision = precision;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) v.samples.push_back(precision == 8 ? 40 * x + 90 * y + 3 : x + 3 * y + 10);
  }
  p.components = {v};
  return p;
}

Jp2Picture Grey12BitJp2() {  // 2 x 1, 12-bit samples 0xABC, 0xFFF
  Jp2Picture p{2, 1, Jp2ColourSpace::kGrey, Jp2Container::kJp2File, {}, 0};
  Jp2Component v;
  v.precision = 12;
  v.samples = {0xABC, 0xFFF};
  p.components = {v};
  return p;
}

Jp2Picture SignedGreyJp2() {  // 2 x 1, signed 8-bit samples -128, 127
  Jp2Picture p{2, 1, Jp2ColourSpace::kGrey, Jp2Container::kJp2File, {}, 0};
  Jp2Component v;
  v.isSigned = true;
  v.samples = {-128, 127};
  p.components = {v};
  return p;
}

// 4 x 2 sRGB whose red is full resolution (R = 10 + 40x + 100y) and whose
// green and blue have one sample per 2 x 2 pixels (all 99).
Jp2Picture SubsampledJp2() {
  Jp2Picture p{4, 2, Jp2ColourSpace::kSrgb, Jp2Container::kJp2File, {}, 0};
  Jp2Component r, g, b;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) r.samples.push_back(10 + 40 * x + 100 * y);
  }
  g.step = 2;
  b.step = 2;
  g.samples = {99, 99};
  b.samples = {99, 99};
  p.components = {r, g, b};
  return p;
}

// Image and tile size fields of the SIZ marker of a codestream set to `side`.
Bytes CodestreamWithSize(Bytes file, std::uint32_t side) {
  for (size_t i = 0; i + 38 < file.size(); ++i) {
    if (file[i] == 0xFF && file[i + 1] == 0x51) {
      for (size_t field : {i + 6, i + 10, i + 22, i + 26}) {  // Xsiz, Ysiz, XTsiz, YTsiz
        for (int k = 0; k < 4; ++k) file[field + static_cast<size_t>(k)] = Byte(static_cast<int>(side >> (24 - 8 * k)));
      }
      break;
    }
  }
  return file;
}

Bytes Prefix(const Bytes& file, size_t length) { return Bytes(file.begin(), file.begin() + static_cast<long>(length)); }

Bytes Garbage(Bytes start, size_t count) {
  std::uint32_t x = 12345;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    start.push_back(Byte(static_cast<int>(x >> 16)));
  }
  return start;
}

}  // namespace

bool WriteImageFixtures(const std::filesystem::path& folder) {
  bool ok = true;
  // Every fixture is tried, and each that cannot be written is named.
  auto save = [&](const char* name, const Bytes& bytes) {
    if (!tool_output::WriteWhole((folder / name).string(), std::string(bytes.begin(), bytes.end())))
      ok = false;
  };

  const Bytes rgba = EncodePng(RgbaPng());
  save("rgba_5x3.png", rgba);
  save("interlaced_5x3.png", EncodePng(InterlacedPng()));
  save("wide_100x60.png", EncodePng(WidePng()));
  save("palette_trns_4x2.png", EncodePng(PalettePng()));
  save("palette_opaque_2x1.png", EncodePng(OpaquePalettePng()));
  save("three_colours.pal", RiffPalette());
  save("grey_3x3.png", EncodePng(GreyPng()));
  save("grey_2bit_4x1.png", EncodePng(Grey2BitPng()));
  save("grey_alpha_2x1.png", EncodePng(GreyAlphaPng()));
  save("rgb16_2x2.png", EncodePng(Rgb16Png()));
  save("linear_gamma_2x1.png", EncodePng(LinearGammaPng()));
  save("one_1x1.png", EncodePng(OnePixelPng()));
  save("truncated.png", Prefix(rgba, rgba.size() / 2));
  Bytes badCrc = rgba;
  badCrc[PngChunkData(badCrc, "IDAT") + 2] ^= 0x55;
  save("bad_crc.png", badCrc);
  save("not_an_image.png", Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', '\n'});
  save("huge_dims.png", PngWithHeader(100000, 100000, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  save("big_claim.png", PngWithHeader(8192, 8192, {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01}));

  const Bytes colour = EncodeJpeg(TwoBlockJpeg(3, false));
  save("colour_16x8.jpg", colour);
  save("grey_16x8.jpg", EncodeJpeg(TwoBlockJpeg(1, false)));
  save("progressive_16x8.jpg", EncodeJpeg(TwoBlockJpeg(3, true)));
  const Bytes busy = EncodeJpeg(BusyJpeg());
  save("busy_48x40.jpg", busy);
  save("truncated_scan.jpg", Prefix(busy, busy.size() * 3 / 4));
  save("truncated_header.jpg", Prefix(colour, 40));
  save("empty.jpg", {});
  save("garbage.jpg", Garbage({0xFF, 0xD8}, 200));
  save("huge_dims.jpg", JpegWithSize(colour, 60000));
  save("big_claim.jpg", JpegWithSize(colour, 8000));

  const Bytes rgbJp2 = EncodeJp2(ColourJp2(false, Jp2Container::kJp2File));
  save("rgb_3x2.jp2", rgbJp2);
  save("rgba_3x2.jp2", EncodeJp2(ColourJp2(true, Jp2Container::kJp2File)));
  const Bytes rgbCodestream = EncodeJp2(ColourJp2(false, Jp2Container::kCodestream));
  save("rgb_3x2.j2k", rgbCodestream);
  save("grey_3x2.jp2", EncodeJp2(GreyJp2(8)));
  save("grey4bit_3x2.jp2", EncodeJp2(GreyJp2(4)));
  save("grey12bit_2x1.jp2", EncodeJp2(Grey12BitJp2()));
  save("signed_grey_2x1.jp2", EncodeJp2(SignedGreyJp2()));
  save("subsampled_4x2.jp2", EncodeJp2(SubsampledJp2()));
  save("truncated.jp2", Prefix(rgbJp2, rgbJp2.size() * 3 / 4));
  save("truncated_tile.j2k", Prefix(rgbCodestream, rgbCodestream.size() - 8));
  save("garbage.jp2", Garbage(Prefix(rgbJp2, 12), 120));
  save("huge_dims.j2k", CodestreamWithSize(rgbCodestream, 60000));
  return ok;
}
