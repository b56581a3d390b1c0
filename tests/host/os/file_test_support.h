#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/os/file_io.h"
#include "support/temp_folder.h"

namespace host::os {

// The file's contents, read through the host layer; a file that cannot be
// read fails the test.
inline std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path, text, 1 << 20)) << path;
  return text;
}

// Data/Sub/File.TXT, plus two names that differ only in case.
class CaseTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateFolders(mRoot / "Data/Sub"));
    ASSERT_TRUE(WriteWholeFile(mRoot / "Data/Sub/File.TXT", "file"));
    // Made directly: writing through OpenFile would reuse the first twin.
    std::ofstream(mRoot / "Data/twin.txt") << "lower";
    std::ofstream(mRoot / "Data/TWIN.txt") << "upper";
  }
  test_support::TempFolder mRoot;
};

}  // namespace host::os
