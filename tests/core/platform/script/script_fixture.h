#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/log.h"
#include "core/platform/script/script.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/platform_time.h"
#include "host/os/folders.h"
#include "lua/lua.h"
#include "support/platform_test.h"

// Each test runs in the platform fixture (a fresh current folder, the log
// inside it, the process-wide state reset) with an installed asset manager and
// a platform time that moves only when the test says so.
class ScriptTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetPlatformTimeSource([this] { return mNow; });
    TAssetManager::SetInstance(&mAssets);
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

  // The bytes of a file of the test data folder.
  static std::string Fixture(const std::string& relative) {
    return test_support::ReadWholeFile(std::string(ENGINE_TEST_DATA_DIR) + "/" + relative);
  }

  std::uint32_t mNow = 50000;
  TAssetManager mAssets;
};
