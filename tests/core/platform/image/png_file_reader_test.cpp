#include "core/platform/image/png_file_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "image_test_support.h"
#include "imagefixtures/png_fixture_writer.h"
#include "support/largest_allocation.h"

namespace {

using ::testing::HasSubstr;

class PngFileReaderTest : public ImageDecoderTest {};

struct PngCase {
  const char* file;
  int width;
  int height;
  int edge;
  bool hasAlpha;
  std::function<std::uint32_t(int, int)> pixel;
};

std::uint32_t RgbaFixturePixel(int x, int y) { return Argb(17 * (x + 5 * y), 10 + 40 * x, 5 + 60 * y, 200 - 30 * x); }

TEST_F(PngFileReaderTest, DecodesEachKindIntoSquareBgraBufferWithZeroBorder) {
  const std::uint32_t kPalette[] = {Argb(0, 255, 0, 0), Argb(128, 0, 255, 0), Argb(255, 0, 0, 255),
                                    Argb(255, 255, 255, 255)};
  const int kPaletteIndices[2][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  const std::vector<PngCase> cases = {
      {"rgba_5x3.png", 5, 3, 8, true, RgbaFixturePixel},
      {"interlaced_5x3.png", 5, 3, 8, true, RgbaFixturePixel},
      {"wide_100x60.png", 100, 60, 128, false, [](int x, int y) { return Argb(255, 2 * x, 4 * y, x * y); }},
      {"palette_trns_4x2.png", 4, 2, 4, true, [&](int x, int y) { return kPalette[kPaletteIndices[y][x]]; }},
      {"palette_opaque_2x1.png", 2, 1, 2, false,
       [](int x, int) { return x == 0 ? Argb(255, 40, 50, 60) : Argb(255, 10, 20, 30); }},
      {"grey_3x3.png", 3, 3, 4, false, [](int x, int y) { int v = 30 * (x + 3 * y); return Argb(255, v, v, v); }},
      {"grey_2bit_4x1.png", 4, 1, 4, false, [](int x, int) { return Argb(255, 85 * x, 85 * x, 85 * x); }},
      {"grey_alpha_2x1.png", 2, 1, 2, true,
       [](int x, int) { return x == 0 ? Argb(200, 50, 50, 50) : Argb(10, 220, 220, 220); }},
      {"rgb16_2x2.png", 2, 2, 2, false,
       [](int x, int y) { int i = x + 2 * y; return Argb(255, 0x10 * (1 + 3 * i), 0x10 * (2 + 3 * i), 0x10 * (3 + 3 * i)); }},
      {"one_1x1.png", 1, 1, 1, true, [](int, int) { return Argb(4, 1, 2, 3); }},
  };
  for (const PngCase& c : cases) {
    SCOPED_TRACE(c.file);
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage(ImageFixtureFiles::Name(c.file), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.edge, c.edge);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    ExpectImagePixels(image, c.pixel);
    for (int y = 0; y < image.edge; ++y) {
      for (int x = 0; x < image.edge; ++x) {
        if (x >= image.width || y >= image.height) {
          ASSERT_EQ(image.PixelAt(x, y), 0u) << "outside the image at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(PngFileReaderTest, AppliesFileGammaForScreenGamma22) {
  TDecodedImage image;
  ASSERT_TRUE(LoadPngImage(ImageFixtureFiles::Name("linear_gamma_2x1.png"), image));
  auto corrected = [](int v) { return static_cast<int>(std::lround(255.0 * std::pow(v / 255.0, 1.0 / 2.2))); };
  EXPECT_TRUE(PixelNear(image.PixelAt(0, 0), Argb(255, corrected(0), corrected(64), corrected(128)), 1));
  EXPECT_TRUE(PixelNear(image.PixelAt(1, 0), Argb(255, corrected(192), corrected(255), corrected(32)), 1));
}

TEST_F(PngFileReaderTest, KeptPaletteGivesIndicesAndBgraPalette) {
  TDecodedImage image;
  std::vector<std::uint8_t> palette = {1, 2, 3};
  ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("palette_trns_4x2.png"), image, TString(), &palette, true));
  EXPECT_EQ(image.channels, 1);
  EXPECT_EQ(image.edge, 4);
  EXPECT_TRUE(image.hasAlpha);
  const std::vector<std::uint8_t> indices(image.pixels.get(), image.pixels.get() + image.ByteCount());
  EXPECT_EQ(indices, (std::vector<std::uint8_t>{0, 1, 2, 3, 3, 2, 1, 0}));
  ASSERT_EQ(palette.size(), 1024u);
  const std::vector<std::uint8_t> head(palette.begin(), palette.begin() + 20);
  EXPECT_EQ(head, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255, 255, 255, 255, 255,
                                             0, 0, 0, 255}));
  EXPECT_EQ(palette[1020], 0);
  EXPECT_EQ(palette[1023], 255);

  // Without the palette asked for, or with only opaque entries, there is no alpha.
  ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("palette_trns_4x2.png"), image, TString(), nullptr, true));
  EXPECT_FALSE(image.hasAlpha);
  ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("palette_opaque_2x1.png"), image, TString(), &palette, true));
  EXPECT_FALSE(image.hasAlpha);
  EXPECT_EQ(image.pixels[0], 1);
  EXPECT_EQ(image.pixels[1], 0);

  // A file without a palette keeps the 4-byte output and empties the palette.
  ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("grey_3x3.png"), image, TString(), &palette, true));
  EXPECT_EQ(image.channels, 4);
  EXPECT_TRUE(palette.empty());
}

TEST_F(PngFileReaderTest, RiffPaletteReplacesLeadingEntries) {
  // The palette file's chunk holds three entries; its size field yields two.
  TDecodedImage image;
  std::vector<std::uint8_t> palette;
  ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("palette_trns_4x2.png"), image,
                          ImageFixtureFiles::Name("three_colours.pal"), &palette));
  EXPECT_EQ(image.PixelAt(0, 0), Argb(0, 1, 2, 3));
  EXPECT_EQ(image.PixelAt(1, 0), Argb(128, 4, 5, 6));
  EXPECT_EQ(image.PixelAt(2, 0), Argb(255, 0, 0, 255));
  EXPECT_EQ(image.PixelAt(3, 0), Argb(255, 255, 255, 255));
  EXPECT_EQ(std::vector<std::uint8_t>(palette.begin(), palette.begin() + 4), (std::vector<std::uint8_t>{3, 2, 1, 0}));

  // A palette file that is not RIFF, or missing, changes nothing.
  for (const char* other : {"not_an_image.png", "no_such.pal"}) {
    ASSERT_TRUE(ReadPngFile(ImageFixtureFiles::Name("palette_trns_4x2.png"), image, ImageFixtureFiles::Name(other)));
    EXPECT_EQ(image.PixelAt(0, 0), Argb(0, 255, 0, 0));
  }
}

TEST_F(PngFileReaderTest, DamagedOrOversizedFilesFailCleanlyWithLogLine) {
  // The reason is pinned where the reader itself refuses the file; an image
  // that its data cannot fill is refused before its buffer is allocated.
  ExpectRefused({{"truncated.png", "Read Error"},
                 {"bad_crc.png", ""},
                 {"not_an_image.png", "not a PNG file"},
                 {"empty.jpg", "not a PNG file"},
                 {"huge_dims.png", ""},
                 {"big_claim.png", "image larger than its data"},
                 {"no_such_file.png", "the file cannot be opened"}},
                [](const TString& name, TDecodedImage& image) {
                  std::vector<std::uint8_t> palette(1024);
                  const bool loaded = ReadPngFile(name, image, TString(), &palette, false);
                  EXPECT_EQ(image.width, 0);
                  EXPECT_TRUE(palette.empty());
                  return loaded;
                });
}

// 84 bytes: a valid header, then a palette-suggestion chunk declaring
// 1.4 GB of which the file holds 43 bytes. libpng asks for the whole length
// (and a byte) before reading the chunk; the reader must refuse the block
// rather than fail only once reading runs out.
TEST_F(PngFileReaderTest, ChunkLongerThanTheFileCouldHoldIsRefusedUnallocated) {
  const std::vector<std::uint8_t> header = {0, 0, 0, 16, 0, 0, 0, 16, 8, 6, 0, 0, 0};  // 16 x 16 RGBA
  std::string bytes("\x89PNG\r\n\x1A\n", 8);
  for (const auto& chunk : {MakePngChunk("IHDR", header), MakePngChunk("sPLT", std::vector<std::uint8_t>(43, 'p'))}) {
    bytes.append(chunk.begin(), chunk.end());
  }
  bytes.resize(bytes.size() - 4);  // cut before the checksum
  bytes.replace(33, 4, std::string("\x53\x72\x4E\x00", 4));  // 1,400,000,000
  ASSERT_EQ(bytes.size(), 84u);
  MemoryImageFile file("hostile/splt.png", bytes);

  TDecodedImage image;
  EXPECT_FALSE(ReadPngFile(file.Name(), image));
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_THAT(mLog.Text(),
              HasSubstr("hostile/splt.png: the PNG file declares a block of 1400000001 bytes"));
  EXPECT_THAT(mLog.Text(),
              HasSubstr("hostile/splt.png: the PNG file ends before its image does (Read Error)"));
}

// A blank 1-bit grey picture of `width` x `height` pixels: a file of a few
// dozen bytes, whatever its size.
std::string BlankGreyPng(int width, int height) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colorType = 0;  // grey
  picture.bitDepth = 1;
  picture.rows.assign(static_cast<std::size_t>(height),
                      std::vector<std::uint8_t>(static_cast<std::size_t>((width + 7) / 8), 0));
  const std::vector<std::uint8_t> bytes = EncodePng(picture);
  return std::string(bytes.begin(), bytes.end());
}

// What the reader allocates is the square the image pads to: a file of a
// hundred bytes declaring 4100 x 2 (or 4 x 4097) pixels would have it
// allocate and clear 8192 x 8192 x 4 bytes. Such a square is refused before
// anything near its size is allocated; a thin image whose square is small,
// or a large image that fills its square, still decodes.
TEST_F(PngFileReaderTest, ASquareTheFileCannotFillIsRefusedUnallocated) {
  const struct {
    int width, height;
    int edge;
  } refused[] = {{4100, 2, 8192}, {4, 4097, 8192}, {2, 2049, 4096}};
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string bytes = BlankGreyPng(c.width, c.height);
    ASSERT_LT(bytes.size(), 200u);
    MemoryImageFile file("thin/claim.png", bytes);
    for (const bool keepPalette : {false, true}) {
      TDecodedImage image;
      test_support::LargestAllocation largest;
      EXPECT_FALSE(ReadPngFile(file.Name(), image, TString(), nullptr, keepPalette));
      if (test_support::LargestAllocation::Supported()) {
        EXPECT_LT(largest.Bytes(), 2u << 20);
      }
      EXPECT_EQ(image.pixels, nullptr);
    }
    EXPECT_THAT(mLog.Text(),
                HasSubstr("thin/claim.png: the PNG image cannot be read: the image (" +
                          std::to_string(c.width) + " x " + std::to_string(c.height) +
                          ") pads to a square of " + std::to_string(c.edge) + " x " +
                          std::to_string(c.edge) + " pixels, more than its data could fill"));
    ForgetContentErrors();  // the next case is another file of the same name
  }
  const struct { int width, height; } decoded[] = {{1, 2048}, {2048, 3}, {2049, 2049}};
  for (const auto& c : decoded) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    MemoryImageFile file("thin/fine.png", BlankGreyPng(c.width, c.height));
    TDecodedImage image;
    ASSERT_TRUE(LoadPngImage(file.Name(), image)) << mLog.Text();
    EXPECT_EQ(image.PixelAt(c.width - 1, c.height - 1), Argb(255, 0, 0, 0));
  }
}

// A thin image below the size limit, from a file of a few dozen bytes, has
// its own rows allocated and nothing more: the square it pads to (2048 x
// 2048 here) reads as zero without a byte of it being allocated or cleared.
TEST_F(PngFileReaderTest, OnlyTheImagesRowsAreAllocated) {
  const struct { int width, height; } cases[] = {{1529, 1}, {4, 1537}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string bytes = BlankGreyPng(c.width, c.height);
    ASSERT_LT(bytes.size(), 100u);
    MemoryImageFile file("thin/rows.png", bytes);
    TDecodedImage image;
    test_support::LargestAllocation largest;
    ASSERT_TRUE(LoadPngImage(file.Name(), image)) << mLog.Text();
    if (test_support::LargestAllocation::Supported()) {
      EXPECT_LT(largest.Bytes(), 256u << 10);
    }
    EXPECT_EQ(image.edge, 2048);
    EXPECT_EQ(image.ByteCount(), static_cast<std::size_t>(c.width) * c.height * 4);
    EXPECT_EQ(image.PixelAt(c.width - 1, c.height - 1), Argb(255, 0, 0, 0));
    EXPECT_EQ(image.PixelAt(2047, 0), 0u);
    EXPECT_EQ(image.PixelAt(0, 2047), 0u);
  }
}

TEST_F(PngFileReaderTest, ReadsFromDiskThroughTheFileLayer) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(ENGINE_SOURCE_DIR "/tests/core/platform/image/data");
  TDecodedImage image;
  const bool loaded = LoadPngImage("::rgba_5x3.png", image);
  std::filesystem::current_path(before);
  ASSERT_TRUE(loaded);
  ExpectImagePixels(image, RgbaFixturePixel);
}

}  // namespace
