#include "core/platform/image/jpeg_image_loader.h"

#include <cstdio>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_test_support.h"
#include "imagefixtures/jpeg_fixture_writer.h"
#include "support/largest_allocation.h"

namespace {

using ::testing::HasSubstr;

class JpegImageLoaderTest : public ImageDecoderTest {};

TEST_F(JpegImageLoaderTest, DecodesIntoOpaqueBgraRows) {
  // Two flat 8 x 8 blocks each; JPEG is lossy, so channels may stray a little.
  const struct {
    const char* file;
    std::uint32_t left, right;
  } cases[] = {
      {"colour_16x8.jpg", Argb(255, 200, 40, 40), Argb(255, 30, 90, 220)},
      {"progressive_16x8.jpg", Argb(255, 200, 40, 40), Argb(255, 30, 90, 220)},
      {"grey_16x8.jpg", Argb(255, 60, 60, 60), Argb(255, 190, 190, 190)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TDecodedImage image;
    ASSERT_TRUE(LoadJpegImage(ImageFixtureFiles::Name(c.file), image));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.edge, 16);
    EXPECT_EQ(image.channels, 4);
    EXPECT_FALSE(image.hasAlpha);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        ASSERT_TRUE(PixelNear(image.PixelAt(x, y), x < 8 ? c.left : c.right, 3)) << "at (" << x << ", " << y << ")";
      }
    }
  }
  TDecodedImage grey;
  ASSERT_TRUE(LoadJpegImage(ImageFixtureFiles::Name("grey_16x8.jpg"), grey));
  const std::uint32_t pixel = grey.PixelAt(3, 3);
  EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
  EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
}

// A progressive file keeps the coefficients of the whole image while it
// decodes (24 MiB for 2048 x 2048 colour), more than a fixed cap for hostile
// files would allow; the cap follows the image's own size instead.
TEST_F(JpegImageLoaderTest, LargeProgressiveImagesDecode) {
  const struct {
    const char* what;
    int side;
    int components;
  } cases[] = {{"2048 x 2048 colour", 2048, 3}, {"1500 x 1500 grey", 1500, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JpegPicture picture;
    picture.width = picture.height = c.side;
    picture.components = c.components;
    picture.quality = 90;
    picture.progressive = true;
    // Flat quarters: the colour of (x, y) depends on its quarter only.
    const auto shade = [&](int x, int y, int k) {
      return 40 + 60 * (2 * y / c.side) + 100 * (2 * x / c.side) + 10 * k;
    };
    picture.samples.resize(static_cast<std::size_t>(c.side) * c.side * c.components);
    for (int y = 0; y < c.side; ++y) {
      for (int x = 0; x < c.side; ++x) {
        for (int k = 0; k < c.components; ++k) {
          picture.samples[(static_cast<std::size_t>(y) * c.side + x) * c.components + k] =
              static_cast<std::uint8_t>(shade(x, y, k));
        }
      }
    }
    const std::vector<std::uint8_t> encoded = EncodeJpeg(picture);
    MemoryImageFile file("big/progressive.jpg", std::string(encoded.begin(), encoded.end()));

    TDecodedImage image;
    ASSERT_TRUE(LoadJpegImage(file.Name(), image)) << mLog.Text();
    EXPECT_EQ(image.width, c.side);
    EXPECT_EQ(image.height, c.side);
    const auto expected = [&](int x, int y) {
      const int red = shade(x, y, 0);
      return c.components == 1 ? Argb(255, red, red, red) : Argb(255, red, shade(x, y, 1), shade(x, y, 2));
    };
    for (const int y : {0, c.side / 4, c.side - 1}) {
      for (const int x : {0, c.side * 3 / 4, c.side - 1}) {
        EXPECT_TRUE(PixelNear(image.PixelAt(x, y), expected(x, y), 3)) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

// A progressive header claiming 8192 x 8192 colour (384 MiB of
// coefficients), padded so that its size alone does not give it away.
TEST_F(JpegImageLoaderTest, ProgressiveImageBeyondTheMemoryCeilingFailsBeforeDecoding) {
  JpegPicture picture;
  picture.width = picture.height = 8;
  picture.samples.assign(8 * 8 * 3, 128);
  picture.progressive = true;
  const std::vector<std::uint8_t> encoded = EncodeJpeg(picture);
  std::string bytes(encoded.begin(), encoded.end());
  const std::size_t frame = bytes.find("\xFF\xC2");
  ASSERT_NE(frame, std::string::npos);
  bytes.replace(frame + 5, 4, std::string("\x20\x00\x20\x00", 4));  // height, width
  bytes.append(1 << 20, '\0');
  MemoryImageFile file("big/claim.jpg", bytes);

  TDecodedImage image;
  EXPECT_FALSE(LoadJpegImage(file.Name(), image));
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_THAT(
      mLog.Text(),
      HasSubstr("big/claim.jpg: the JPEG image cannot be read: image needs too much memory"));
}

// An 8 x 8 baseline file whose frame header claims `width` x `height`.
std::string JpegClaiming(std::uint16_t width, std::uint16_t height) {
  JpegPicture picture;
  picture.width = picture.height = 8;
  picture.samples.assign(8 * 8 * 3, 128);
  const std::vector<std::uint8_t> encoded = EncodeJpeg(picture);
  std::string bytes(encoded.begin(), encoded.end());
  const std::size_t frame = bytes.find("\xFF\xC0");
  EXPECT_NE(frame, std::string::npos);
  const char sides[] = {static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                        static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
  bytes.replace(frame + 5, 4, std::string(sides, 4));
  return bytes;
}

// Headers of a few hundred bytes claiming large images: refused while the
// header is read, by the side limit or by the caller's size check, before
// the pixel buffer (or anything near its size) is allocated.
TEST_F(JpegImageLoaderTest, ClaimedSizesAreRefusedBeforeAnythingOfThatSizeIsAllocated) {
  const TImageSizeCheck atMost1024 = [](const TDecodedImage& header) {
    return header.width <= 1024 && header.height <= 1024;
  };
  const struct {
    const char* what;
    std::uint16_t width, height;
    const char* reason;
  } cases[] = {
      {"side limit", 60000, 60000,
       "the image is too large (60000 x 60000; a side may be at most 8192 pixels)"},
      {"caller's check", 4000, 3000, "the display cannot use an image of this size (4000 x 3000)"},
      {"caller's check, one side", 1025, 8,
       "the display cannot use an image of this size (1025 x 8)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryImageFile file("big/claim.jpg", JpegClaiming(c.width, c.height));
    TDecodedImage image;
    test_support::LargestAllocation largest;
    EXPECT_FALSE(LoadJpegImage(file.Name(), image, atMost1024));
    if (test_support::LargestAllocation::Supported()) {
      EXPECT_LT(largest.Bytes(), 1u << 20);
    }
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_THAT(mLog.Text(), HasSubstr(std::string("big/claim.jpg: ") + c.reason));
    ForgetContentErrors();  // the next case is another file of the same name
  }

  // The check sees the header's size; what it accepts decodes.
  MemoryImageFile file("small/eight.jpg", JpegClaiming(8, 8));
  TDecodedImage seen;
  TDecodedImage image;
  ASSERT_TRUE(LoadJpegImage(file.Name(), image, [&](const TDecodedImage& header) {
    seen.width = header.width;
    seen.height = header.height;
    seen.edge = header.edge;
    return header.pixels == nullptr;
  }));
  EXPECT_EQ(seen.width, 8);
  EXPECT_EQ(seen.height, 8);
  EXPECT_EQ(seen.edge, 8);
  EXPECT_TRUE(PixelNear(image.PixelAt(7, 7), Argb(255, 128, 128, 128), 3));
}

// A file cut inside its data, or one the decoder gets past damage in,
// decodes what it has and is named once, on standard error and in the log,
// with its file.
TEST_F(JpegImageLoaderTest, FileCutOrDamagedInsideImageDataDecodesWhatItHasAndIsNamedOnce) {
  TDecodedImage whole;
  ASSERT_TRUE(LoadJpegImage(ImageFixtureFiles::Name("busy_48x40.jpg"), whole));
  EXPECT_EQ(mLog.Text(), "");
  // Stray bytes between the start-of-image marker and the next one.
  std::string stray = test_support::ReadWholeFile(ENGINE_SOURCE_DIR
                                                  "/tests/core/platform/image/data/busy_48x40.jpg");
  ASSERT_GT(stray.size(), 4u);
  char marker[8];
  std::snprintf(marker, sizeof marker, "0x%02x", static_cast<unsigned char>(stray[3]));
  stray.insert(2, "\x01\x02\x03");
  const MemoryImageFile damaged("fixtures/stray_bytes.jpg", stray);
  const std::string strayReason =
      std::string("the JPEG image is damaged and decoded past the damage: Corrupt JPEG data: 3 "
                  "extraneous bytes before marker ") +
      marker;
  const struct {
    TString file;
    std::string reason;
  } cases[] = {
      {ImageFixtureFiles::Name("truncated_scan.jpg"),
       "the JPEG file ends before its image does (Premature end of JPEG file)"},
      {damaged.Name(), strayReason},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.CStr());
    TDecodedImage decoded;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadJpegImage(c.file, decoded));
    ASSERT_TRUE(LoadJpegImage(c.file, decoded));
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = std::string(c.file.CStr()) + ": " + c.reason;
    EXPECT_EQ(said, line + "\n");
    EXPECT_THAT(mLog.Text(), HasSubstr(line));
    EXPECT_EQ(mLog.Text().find(line), mLog.Text().rfind(line)) << mLog.Text();
    EXPECT_EQ(decoded.width, 48);
    EXPECT_EQ(decoded.height, 40);
    EXPECT_EQ(decoded.edge, 64);
    for (int x = 0; x < 48; ++x) {
      ASSERT_EQ(decoded.PixelAt(x, 0), whole.PixelAt(x, 0)) << "first row at " << x;
    }
  }
}

TEST_F(JpegImageLoaderTest, DamagedOrOversizedFilesFailCleanlyWithLogLine) {
  // The reason is pinned where the loader itself refuses the file; an image
  // that its data cannot fill is refused before its buffer is allocated.
  ExpectRefused({{"empty.jpg", "Empty input file"},
                 {"truncated_header.jpg", ""},
                 {"garbage.jpg", ""},
                 {"huge_dims.jpg",
                  "the image is too large (60000 x 60000; a side may be at most 8192 pixels)"},
                 {"big_claim.jpg", "image larger than its data"},
                 {"not_an_image.png", "Not a JPEG file"},
                 {"rgba_5x3.png", "Not a JPEG file"},
                 {"no_such_file.jpg", "the file cannot be opened"}},
                [](const TString& name, TDecodedImage& image) {
                  const bool loaded = LoadJpegImage(name, image);
                  EXPECT_EQ(image.edge, 0);
                  return loaded;
                });
}

}  // namespace
