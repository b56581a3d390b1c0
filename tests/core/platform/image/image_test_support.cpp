#include "image_test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"

ImageFixtureFiles::ImageFixtureFiles() {
  for (const auto& entry : std::filesystem::directory_iterator(ENGINE_TEST_DATA_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = "fixtures/" + entry.path().filename().string();
    const std::string& kept = mContents[name] = std::move(bytes);
    RegisterMemoryFileAs(TString(name.c_str()), kept.data(), static_cast<unsigned>(kept.size()));
  }
}

ImageFixtureFiles::~ImageFixtureFiles() {
  for (const auto& [name, bytes] : mContents) {
    RegisterMemoryFileAs(TString(name.c_str()), nullptr, 0);
  }
}

MemoryImageFile::MemoryImageFile(const std::string& name, std::string bytes)
    : mName(name), mBytes(std::move(bytes)) {
  RegisterMemoryFileAs(TString(mName.c_str()), mBytes.data(), static_cast<unsigned>(mBytes.size()));
}

MemoryImageFile::~MemoryImageFile() { RegisterMemoryFileAs(TString(mName.c_str()), nullptr, 0); }

LogCapture::LogCapture() {
  std::string pattern = (std::filesystem::temp_directory_path() / "image-log-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) {
    mFolder = pattern;
  }
  SetLogFile(mFolder.c_str());
}

LogCapture::~LogCapture() {
  SetLogFile(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(mFolder, ignored);
}

std::string LogCapture::Text() const {
  std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

::testing::AssertionResult PixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << " is not within " << std::dec
                                           << tolerance << " of 0x" << std::hex << expected;
    }
  }
  return ::testing::AssertionSuccess();
}
