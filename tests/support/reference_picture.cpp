/*
 * Compares a drawn picture with a reference image per 8-bit channel and turns the result into test
 * failures. ComparePictures finds the single worst difference; ExpectMatchesReference loads the
 * reference, checks the sizes first and then judges that worst value against the tolerance. Each
 * of its failures, whether an unreadable reference, another size or too large a difference, also
 * writes the drawn picture to the current folder.
 */
#include "support/reference_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace test_support {

using host::display::memory::Picture;

PictureDifference ComparePictures(const Picture& actual, const Picture& expected, PictureAlpha alpha) {
  PictureDifference out;
  const uint32_t width = std::min(actual.width, expected.width);
  const uint32_t height = std::min(actual.height, expected.height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int shift : {24, 16, 8, 0}) {
        if (shift == 24 && alpha == PictureAlpha::kIgnored) continue;
        // The channels are cast to int before subtracting, as unsigned values would wrap: 0x10
        // against 0x20 gives -16, so a difference of 16.
        const int d = std::abs(static_cast<int>((actual.At(x, y) >> shift) & 0xFF) -
                               static_cast<int>((expected.At(x, y) >> shift) & 0xFF));
        // Strictly greater, so the first pixel in row order keeps a tie.
        if (d > out.worst) out = {d, x, y};
      }
    }
  }
  return out;
}

void ExpectMatchesReference(const Picture& actual, const std::string& referencePath, int tolerance,
                            PictureAlpha alpha) {
  const std::string name = std::filesystem::path(referencePath).filename().string();
  const std::string written = "actual_" + name;
  Picture expected;
  if (!host::display::memory::ReadPng(referencePath, expected)) {
    ADD_FAILURE() << "no reference picture at " << referencePath;
    host::display::memory::WritePng(written, actual, alpha == PictureAlpha::kCompared);
    return;
  }
  if (actual.width != expected.width || actual.height != expected.height) {
    ADD_FAILURE() << name << ": drawn " << actual.width << "x" << actual.height << ", reference " << expected.width
                  << "x" << expected.height;
    host::display::memory::WritePng(written, actual, alpha == PictureAlpha::kCompared);
    return;
  }
  const PictureDifference d = ComparePictures(actual, expected, alpha);
  EXPECT_LE(d.worst, tolerance) << name << ": worst at " << d.x << "," << d.y << " drawn " << std::hex
                                << actual.At(d.x, d.y) << " reference " << expected.At(d.x, d.y);
  if (d.worst > tolerance) host::display::memory::WritePng(written, actual, alpha == PictureAlpha::kCompared);
}

}  // namespace test_support
