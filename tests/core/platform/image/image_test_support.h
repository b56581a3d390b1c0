#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/platform/image/decoded_image.h"
#include "core/platform/log/content_error.h"
#include "core/platform/text/string.h"
#include "support/temp_folder.h"

// Every file of the image fixture folder, readable through the engine's file
// layer as a memory file named "fixtures/<file name>" while the object lives.
class ImageFixtureFiles {
 public:
  ImageFixtureFiles();
  ~ImageFixtureFiles();
  ImageFixtureFiles(const ImageFixtureFiles&) = delete;
  ImageFixtureFiles& operator=(const ImageFixtureFiles&) = delete;

  static TString Name(const std::string& file) { return TString(("fixtures/" + file).c_str()); }

 private:
  std::map<std::string, std::string> mContents;  // engine name -> bytes
};

// Bytes made by a test, readable through the engine's file layer as a memory
// file under `name` while the object lives.
class MemoryImageFile {
 public:
  MemoryImageFile(const std::string& name, std::string bytes);
  ~MemoryImageFile();
  MemoryImageFile(const MemoryImageFile&) = delete;
  MemoryImageFile& operator=(const MemoryImageFile&) = delete;

  TString Name() const { return TString(mName.c_str()); }

 private:
  std::string mName;
  std::string mBytes;
};

// The engine log, written to a fresh folder while the object lives; the
// content errors already named are forgotten, so each test names its own.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const;

 private:
  test_support::TempFolder mFolder{"image-log"};
};

// A fixture file that a decoder must refuse, and the reason its log line
// gives ("" where the decoding library's own text varies).
struct RefusedImage {
  const char* file;
  const char* reason;
};

// Base of the decoder tests: fixtures registered, log captured.
class ImageDecoderTest : public ::testing::Test {
 protected:
  // Checks that `load` refuses every file, leaving an image that held pixels
  // without any, and names it once: "fixtures/<file>: ...<reason>".
  void ExpectRefused(const std::vector<RefusedImage>& files,
                     const std::function<bool(const TString& name, TDecodedImage& image)>& load);

  ImageFixtureFiles mFixtures;
  LogCapture mLog;
};

// Pixel as 0xAARRGGBB from its parts.
constexpr std::uint32_t Argb(int a, int r, int g, int b) {
  return (static_cast<std::uint32_t>(a & 0xFF) << 24) | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
         (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}

// Checks that every pixel of the image area is `expected(x, y)` and that the
// buffer has the size its edge says.
template <class Expected>
void ExpectImagePixels(const TDecodedImage& image, Expected expected) {
  ASSERT_NE(image.pixels, nullptr);
  ASSERT_EQ(image.channels, 4);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      ASSERT_EQ(image.PixelAt(x, y), expected(x, y)) << "at (" << x << ", " << y << ")";
    }
  }
}

// Each channel of `actual` within `tolerance` of `expected`.
::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance);
