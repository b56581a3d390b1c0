#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/assets/tasset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "core/platform/script/tscript.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/platform_time.h"
#include "host/os/folders.h"
#include "lua/lua.h"

// Each test runs in a fresh temporary folder that is also the current folder,
// with the log written inside it, an empty asset index, an installed asset
// manager and a platform time that moves only when the test says so.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "script-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    mOldFolder = host::os::CurrentFolder();
    ASSERT_TRUE(host::os::SetCurrentFolder(mRoot));
    ClearAssetIndex();
    LoadAssetManifest("-*");
    SetDataFolders("", "", "");
    SetLogFile((mRoot + "/log").c_str());
    SetPlatformTimeSource([this] { return mNow; });
    TAssetManager::SetInstance(&mAssets);
  }

  void TearDown() override {
    TAssetManager::SetInstance(nullptr);
    SetPlatformTimeSource({});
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

  // The fixture file's bytes.
  static std::string Fixture(const std::string& relative) {
    std::ifstream in(std::string(ENGINE_TEST_DATA_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string LogText() const {
    std::ifstream in(Path("log/logfile.txt"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // How often `needle` occurs in the log.
  int LogCount(const std::string& needle) const {
    const std::string log = LogText();
    int count = 0;
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
    return count;
  }

  // The global as text ("nil" when it is nil, tostring's form otherwise).
  static std::string Global(lua_State* state, const char* name) {
    const int top = lua_gettop(state);
    lua_getglobal(state, "tostring");
    lua_getglobal(state, name);
    lua_call(state, 1, 1);
    std::string text = lua_tostring(state, -1);
    lua_settop(state, top);
    return text;
  }

  void Advance(std::uint32_t ms) { mNow += ms; }

  std::string mRoot;
  std::string mOldFolder;
  std::uint32_t mNow = 50000;
  TAssetManager mAssets;
};
