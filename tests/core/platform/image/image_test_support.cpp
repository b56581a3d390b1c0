/*
 * Shared support for the image decoder tests: it offers fixture files and generated bytes to the
 * loaders as memory files, captures the log, and checks refused files against it. Each helper
 * registers in its constructor and undoes that in its destructor, so a test only has to keep the
 * object alive while it loads.
 */
#include "image_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"

ImageFixtureFiles::ImageFixtureFiles() {
  for (const auto& entry :
       std::filesystem::directory_iterator(ENGINE_SOURCE_DIR "/tests/core/platform/image/data")) {
    std::string bytes = test_support::ReadWholeFile(entry.path().string());
    const std::string name = "fixtures/" + entry.path().filename().string();
    // The bytes move into the map before they are registered, so the pointer refers to storage
    // that lasts as long as the fixture. Later insertions into a std::map do not move it.
    const std::string& kept = mContents[name] = std::move(bytes);
    RegisterMemoryFileAs(TString(name.c_str()), kept.data(), static_cast<unsigned>(kept.size()));
  }
}

ImageFixtureFiles::~ImageFixtureFiles() {
  for (const auto& [name, bytes] : mContents) {
    // A null pointer with size 0 withdraws the name, while the bytes still exist.
    RegisterMemoryFileAs(TString(name.c_str()), nullptr, 0);
  }
}

MemoryImageFile::MemoryImageFile(const std::string& name, std::string bytes)
    : mName(name), mBytes(std::move(bytes)) {
  RegisterMemoryFileAs(TString(mName.c_str()), mBytes.data(), static_cast<unsigned>(mBytes.size()));
}

MemoryImageFile::~MemoryImageFile() { RegisterMemoryFileAs(TString(mName.c_str()), nullptr, 0); }

LogCapture::LogCapture() {
  ForgetContentErrors();
  SetLogFile(mFolder.Path().c_str());
}

LogCapture::~LogCapture() {
  // Logging stops before the member mFolder is destroyed, since members go after the destructor
  // body.
  SetLogFile(nullptr);
  ForgetContentErrors();
}

std::string LogCapture::Text() const { return mFolder.Read("logfile.txt"); }

void ImageDecoderTest::ExpectRefused(
    const std::vector<RefusedImage>& files,
    const std::function<bool(const TString& name, TDecodedImage& image)>& load) {
  for (const RefusedImage& refused : files) {
    SCOPED_TRACE(refused.file);
    TDecodedImage image;
    // Starting with pixels makes the null check below prove that the loader dropped them.
    image.pixels = AllocatePixels(4, true);
    EXPECT_FALSE(load(ImageFixtureFiles::Name(refused.file), image));
    EXPECT_EQ(image.pixels, nullptr);
    const std::string log = mLog.Text();
    const std::string named = std::string("fixtures/") + refused.file + ": ";
    const size_t at = log.find(named);
    ASSERT_NE(at, std::string::npos) << named << " in " << log;
    EXPECT_EQ(log.find(named, at + 1), std::string::npos) << "named twice: " << log;
    // The log grows over the loop, so the reason is looked for only in this file's line. An empty
    // reason matches any line.
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(refused.reason), std::string::npos) << line;
  }
}

::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    // Channels are compared as signed ints, one byte at a time. With tolerance 3, 0xFC passes
    // against 0xFF and 0xFB fails.
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << " is not within " << std::dec
                                           << tolerance << " of 0x" << std::hex << expected;
    }
  }
  return ::testing::AssertionSuccess();
}
