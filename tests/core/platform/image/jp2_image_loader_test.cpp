#include "core/platform/image/jp2_image_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "image_test_support.h"

namespace {

using ::testing::HasSubstr;

class Jp2ImageLoaderTest : public ImageDecoderTest {
 protected:
  void SetUp() override { RegisterJpeg2000Formats(); }
};

struct Jp2Case {
  const char* file;
  int width;
  int height;
  int edge;
  bool hasAlpha;
  std::function<std::uint32_t(int, int)> pixel;
};

std::uint32_t ColourPixel(int x, int y, int alpha) {
  return Argb(alpha, 20 + 80 * x + y, 200 - 60 * x + 10 * y, 30 * (x + y) + 7);
}

TEST_F(Jp2ImageLoaderTest, DecodesComponentsWithEdgeExtension) {
  auto grey = [](int v) { return Argb(255, v, v, v); };
  const std::vector<Jp2Case> cases = {
      {"rgb_3x2.jp2", 3, 2, 4, false, [](int x, int y) { return ColourPixel(x, y, 255); }},
      {"rgb_3x2.j2k", 3, 2, 4, false, [](int x, int y) { return ColourPixel(x, y, 255); }},
      {"rgba_3x2.jp2", 3, 2, 4, true, [](int x, int y) { return ColourPixel(x, y, 40 * x + 100 * y + 5); }},
      {"grey_3x2.jp2", 3, 2, 4, false, [&](int x, int y) { return grey(40 * x + 90 * y + 3); }},
      {"grey4bit_3x2.jp2", 3, 2, 4, false, [&](int x, int y) { return grey((x + 3 * y + 10) << 4); }},
      {"grey12bit_2x1.jp2", 2, 1, 2, false, [&](int x, int) { return grey(x == 0 ? 0xAB : 0xFF); }},
      {"signed_grey_2x1.jp2", 2, 1, 2, false, [&](int x, int) { return grey(x == 0 ? 0 : 255); }},
      // Green and blue are sampled at half resolution: they count as missing.
      {"subsampled_4x2.jp2", 4, 2, 4, false, [](int x, int y) { return Argb(255, 10 + 40 * x + 100 * y, 0, 0); }},
  };
  for (const Jp2Case& c : cases) {
    SCOPED_TRACE(c.file);
    TDecodedImage image;
    ASSERT_TRUE(LoadJp2Image(ImageFixtureFiles::Name(c.file), image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.edge, c.edge);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    // Inside the image the samples; right of it the row's last pixel; below
    // it the last row.
    for (int y = 0; y < image.edge; ++y) {
      for (int x = 0; x < image.edge; ++x) {
        const std::uint32_t expected = c.pixel(std::min(x, c.width - 1), std::min(y, c.height - 1));
        ASSERT_EQ(image.PixelAt(x, y), expected) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(Jp2ImageLoaderTest, FormatTableHoldsJp2AndCodeStream) {
  const std::vector<TJpeg2000Format>& formats = GetJpeg2000Formats();
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_EQ(formats[0].id, 0);
  EXPECT_STREQ(formats[0].name, "jp2");
  EXPECT_STREQ(formats[0].extension, "jp2");
  EXPECT_STREQ(formats[0].description, "JPEG-2000 JP2 File Format Syntax (ISO/IEC 15444-1)");
  EXPECT_EQ(formats[1].id, 1);
  EXPECT_STREQ(formats[1].name, "jpc");
  EXPECT_STREQ(formats[1].extension, "jpc");
  EXPECT_STREQ(formats[1].description, "JPEG-2000 Code Stream Syntax (ISO/IEC 15444-1)");
  RegisterJpeg2000Formats();
  EXPECT_EQ(GetJpeg2000Formats().size(), 2u);

  // Without the table no stream is recognised.
  ClearJpeg2000Formats();
  TDecodedImage image;
  EXPECT_FALSE(LoadJp2Image(ImageFixtureFiles::Name("rgb_3x2.jp2"), image));
  EXPECT_THAT(mLog.Text(), HasSubstr("LoadJp2Image: fixtures/rgb_3x2.jp2: unknown image format"));
  RegisterJpeg2000Formats();
  EXPECT_TRUE(LoadJp2Image(ImageFixtureFiles::Name("rgb_3x2.jp2"), image));
}

TEST_F(Jp2ImageLoaderTest, DamagedOrOversizedStreamsFailCleanlyWithLogLine) {
  // A code stream cut inside its tile data decodes only partly: that is a
  // failure, not an image with holes.
  ExpectRefused(
      "LoadJp2Image",
      {{"truncated.jp2", ""},
       {"truncated_tile.j2k", "cannot decode the image"},
       {"garbage.jp2", ""},
       {"huge_dims.j2k", "image too large (60000 x 60000; a side may be at most 8192 pixels)"},
       {"not_an_image.png", "unknown image format"},
       {"empty.jpg", "unknown image format"},
       {"colour_16x8.jpg", "unknown image format"},
       {"no_such_file.jp2", "cannot open the file"}},
      [](const TString& name, TDecodedImage& image) { return LoadJp2Image(name, image); });
}

}  // namespace
