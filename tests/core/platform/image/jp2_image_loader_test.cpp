#include "core/platform/image/jp2_image_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "image_test_support.h"
#include "imagefixtures/jp2_fixture_writer.h"
#include "support/largest_allocation.h"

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
  EXPECT_THAT(
      mLog.Text(),
      HasSubstr("fixtures/rgb_3x2.jp2: the JPEG-2000 image cannot be read: unknown image format"));
  RegisterJpeg2000Formats();
  EXPECT_TRUE(LoadJp2Image(ImageFixtureFiles::Name("rgb_3x2.jp2"), image));
}

TEST_F(Jp2ImageLoaderTest, DamagedOrOversizedStreamsFailCleanlyWithLogLine) {
  // A code stream cut inside its tile data decodes only partly: that is a
  // failure, not an image with holes.
  ExpectRefused(
      {{"truncated.jp2", ""},
       {"truncated_tile.j2k", "cannot decode the image"},
       {"garbage.jp2", ""},
       {"huge_dims.j2k",
        "the image is too large (60000 x 60000; a side may be at most 8192 pixels)"},
       {"not_an_image.png", "unknown image format"},
       {"empty.jpg", "unknown image format"},
       {"colour_16x8.jpg", "unknown image format"},
       {"no_such_file.jp2", "the file cannot be opened"}},
      [](const TString& name, TDecodedImage& image) { return LoadJp2Image(name, image); });
}

// The start of a code stream: its size segment (8-bit unsigned components,
// image and tile grid at the origin) and nothing after it.
std::string CodestreamHeader(std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                             std::uint16_t components) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
  };
  put(0xFF4F, 2);
  put(0xFF51, 2);
  put(38u + 3u * components, 2);
  put(0, 2);
  for (const std::uint32_t field : {width, height, 0u, 0u, tile, tile, 0u, 0u}) {
    put(field, 4);
  }
  put(components, 2);
  for (int i = 0; i < components; ++i) {
    put(0x070101, 3);
  }
  return bytes;
}

// The code stream in a JP2 file: signature and file type boxes, then the
// code stream box.
std::string InJp2File(const std::string& codestream) {
  std::string bytes("\0\0\0\x0CjP  \r\n\x87\n", 12);
  bytes += std::string("\0\0\0\x14"
                       "ftypjp2 \0\0\0\0jp2 ",
                       20);
  const auto length = static_cast<std::uint32_t>(codestream.size() + 8);
  for (int i = 3; i >= 0; --i) {
    bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  }
  return bytes + "jp2c" + codestream;
}

// Headers of a hundred bytes claiming large images or grids. Read as they
// are, the decoder sets up its parameters before the image size can be
// checked (545 MB for the 60000 x 60000 grid of 256-pixel tiles); they are
// refused from the size segment, before anything of the claimed size exists.
TEST_F(Jp2ImageLoaderTest, ClaimedSizesAreRefusedBeforeAnythingOfThatSizeIsAllocated) {
  const TImageSizeCheck atMost1000 = [](const TDecodedImage& header) {
    return header.width <= 1000 && header.height <= 1000;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"large grid", CodestreamHeader(60000, 60000, 256, 1),
       "the image is too large (60000 x 60000; a side may be at most 8192 pixels)"},
      {"large grid in a JP2 file", InJp2File(CodestreamHeader(60000, 60000, 256, 1)),
       "the image is too large (60000 x 60000; a side may be at most 8192 pixels)"},
      {"tiny tiles", CodestreamHeader(8192, 8192, 33, 3),
       "the JPEG-2000 image cannot be read: decoding it would take 1646 MiB of memory (8192 x 8192 "
       "pixels of 3 components in 62001 tiles), more than the 1536 MiB an image may take"},
      {"many components", CodestreamHeader(8192, 8192, 8192, 16384),
       "the JPEG-2000 image cannot be read: decoding it would take 4194329 MiB of memory (8192 x "
       "8192 "
       "pixels of 16384 components in 1 tiles), more than the 1536 MiB an image may take"},
      {"caller's check", CodestreamHeader(4000, 3000, 4000, 3),
       "the display cannot use an image of this size (4000 x 3000)"},
      // What decoding costs lets these through to the caller's check.
      {"a large colour image", CodestreamHeader(8192, 8192, 8192, 3),
       "the display cannot use an image of this size (8192 x 8192)"},
      {"many tiles", CodestreamHeader(1024, 1024, 8, 3),
       "the display cannot use an image of this size (1024 x 1024)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryImageFile file("big/claim.jp2", c.bytes);
    TDecodedImage image;
    test_support::LargestAllocation largest;
    EXPECT_FALSE(LoadJp2Image(file.Name(), image, atMost1000));
    if (test_support::LargestAllocation::Supported()) {
      EXPECT_LT(largest.Bytes(), 1u << 20);
    }
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_THAT(mLog.Text(), HasSubstr(std::string("big/claim.jp2: ") + c.reason));
    ForgetContentErrors();  // the next case is another file of the same name
  }
}

// An image in very many small tiles costs its decoder memory for each
// tile's parameters, but a 1024 x 1024 colour image in 16,384 tiles of 8 x 8
// takes some 200 MiB, which decoding may take: it loads.
TEST_F(Jp2ImageLoaderTest, AnImageInSixteenThousandTilesLoads) {
  Jp2Picture picture;
  picture.width = 1024;
  picture.height = 1024;
  picture.container = Jp2Container::kCodestream;
  picture.tileSide = 8;
  for (int c = 0; c < 3; ++c) {
    Jp2Component component;
    component.samples.assign(1024 * 1024, 40 * (c + 1));
    picture.components.push_back(std::move(component));
  }
  const std::vector<std::uint8_t> bytes = EncodeJp2(picture);
  MemoryImageFile file("tiles/many.j2k", std::string(bytes.begin(), bytes.end()));
  TDecodedImage image;
  ASSERT_TRUE(LoadJp2Image(file.Name(), image)) << mLog.Text();
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.height, 1024);
  EXPECT_EQ(image.PixelAt(517, 901), Argb(255, 40, 80, 120));
}

TEST_F(Jp2ImageLoaderTest, TheSizeCheckSeesTheHeaderAndDecidesTheLoad) {
  for (const char* name : {"rgb_3x2.jp2", "rgb_3x2.j2k"}) {
    SCOPED_TRACE(name);
    for (const bool accept : {true, false}) {
      TDecodedImage seen;
      TDecodedImage image;
      const bool loaded =
          LoadJp2Image(ImageFixtureFiles::Name(name), image, [&](const TDecodedImage& header) {
            seen.width = header.width;
            seen.height = header.height;
            seen.edge = header.edge;
            return accept;
          });
      EXPECT_EQ(loaded, accept);
      EXPECT_EQ(seen.width, 3);
      EXPECT_EQ(seen.height, 2);
      EXPECT_EQ(seen.edge, 4);
      EXPECT_EQ(image.pixels != nullptr, accept);
    }
    EXPECT_THAT(mLog.Text(), HasSubstr(std::string("fixtures/") + name +
                                       ": the display cannot use an image of this size (3 x 2)"));
  }
}

}  // namespace
