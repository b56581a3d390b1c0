#include "core/platform/image/jpeg_image_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_test_support.h"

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

TEST_F(JpegImageLoaderTest, FileCutInsideImageDataDecodesWhatItHasAndLogsWarning) {
  TDecodedImage whole;
  TDecodedImage cut;
  ASSERT_TRUE(LoadJpegImage(ImageFixtureFiles::Name("busy_48x40.jpg"), whole));
  EXPECT_EQ(mLog.Text(), "");
  ASSERT_TRUE(LoadJpegImage(ImageFixtureFiles::Name("truncated_scan.jpg"), cut));
  EXPECT_EQ(cut.width, 48);
  EXPECT_EQ(cut.height, 40);
  EXPECT_EQ(cut.edge, 64);
  for (int x = 0; x < 48; ++x) {
    ASSERT_EQ(cut.PixelAt(x, 0), whole.PixelAt(x, 0)) << "first row at " << x;
  }
  EXPECT_THAT(mLog.Text(), HasSubstr("LoadJpegImage: fixtures/truncated_scan.jpg: Premature end of JPEG file"));
}

TEST_F(JpegImageLoaderTest, DamagedOrOversizedFilesFailCleanlyWithLogLine) {
  // The reason is pinned where the loader itself refuses the file; an image
  // that its data cannot fill is refused before its buffer is allocated.
  ExpectRefused("LoadJpegImage",
                {{"empty.jpg", "Empty input file"},
                 {"truncated_header.jpg", ""},
                 {"garbage.jpg", ""},
                 {"huge_dims.jpg", "image too large"},
                 {"big_claim.jpg", "image larger than its data"},
                 {"not_an_image.png", "Not a JPEG file"},
                 {"rgba_5x3.png", "Not a JPEG file"},
                 {"no_such_file.jpg", "cannot open the file"}},
                [](const TString& name, TDecodedImage& image) {
                  const bool loaded = LoadJpegImage(name, image);
                  EXPECT_EQ(image.edge, 0);
                  return loaded;
                });
}

}  // namespace
