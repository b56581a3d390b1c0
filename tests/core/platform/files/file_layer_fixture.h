#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"
#include "host/os/folders.h"

// Each test runs in a fresh temporary folder that is also the current
// folder, with the file layer's process-wide state reset and the log written
// inside it. Nothing is written outside the folder.
class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    mOldFolder = host::os::CurrentFolder();
    ASSERT_TRUE(host::os::SetCurrentFolder(mRoot));
    ClearAssetIndex();
    LoadAssetManifest("-*");
    SetDataFolders("", "", "");
    SetPreviewEdition(false);
    SetLogFile((mRoot + "/log").c_str());
  }

  void TearDown() override {
    SetLogFile(nullptr);
    TSettingsStore::Global().Clear();
    ClearAssetIndex();
    LoadAssetManifest("-*");
    SetDataFolders("", "", "");
    host::os::SetCurrentFolder(mOldFolder);
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }

  std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }

  // Writes a file below the test folder, making its folders.
  void Put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = Path(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string Slurp(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string LogText() const { return Slurp("log/logfile.txt"); }

  std::string mRoot;
  std::string mOldFolder;
};
