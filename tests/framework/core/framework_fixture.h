#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/log/content_error.h"
#include "core/platform/log/log.h"
#include "core/platform/settings/settings_store.h"
#include "core/platform/tasks/platform_time.h"
#include "core/platform/tasks/task_list.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_wrapper.h"
#include "host/os/folders.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

// Each test runs in a fresh temporary folder that is also the current folder
// (files under "assets/" resolve by their plain names), with the log inside
// it, no content error remembered from an earlier test, a platform time
// that moves only when the test steps it, and a task list to step.
class FrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "framework-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mRoot = pattern;
    mOldFolder = host::os::CurrentFolder();
    ASSERT_TRUE(host::os::SetCurrentFolder(mRoot));
    ClearAssetIndex();
    LoadAssetManifest("-*");
    SetDataFolders("", "", "");
    SetLogFile((mRoot + "/log").c_str());
    ForgetContentErrors();
    SetPlatformTimeSource([this] { return mNow; });
  }

  void TearDown() override {
    mTasks.Clear();
    SetPlatformTimeSource({});
    SetLogFile(nullptr);
    ForgetContentErrors();
    TSettingsStore::Global().Clear();
    ClearAssetIndex();
    host::os::SetCurrentFolder(mOldFolder);
    std::error_code ignored;
    std::filesystem::remove_all(mRoot, ignored);
  }

  // Writes a file below the test folder, making its folders, and indexes
  // the assets again.
  void Put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = mRoot + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    BuildAssetIndex();
  }

  std::string LogText() const {
    std::ifstream in(mRoot + "/log/logfile.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Steps the platform time, then runs one ordinary pass of the task list.
  void Step(uint32_t ms) {
    mNow += ms;
    mTasks.Run(TTaskPass::kOrdinary);
  }
  void StepBeforeDraw() { mTasks.Run(TTaskPass::kBeforeDraw); }

  // Lua helpers, shared with fixtures of other kinds.
 public:
  // Runs Lua text in L; answers "" or the error text.
  static std::string Run(lua_State* L, const std::string& text) {
    TString error;
    if (LuaRunString(L, TString(text.c_str()), &error)) return "";
    return error.CStr();
  }

  // The global's tostring form ("nil" for nil).
  static std::string Global(lua_State* L, const char* name) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "tostring");
    lua_getglobal(L, name);
    lua_call(L, 1, 1);
    std::string text = lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
  }

 protected:
  std::string mRoot;
  std::string mOldFolder;
  uint32_t mNow = 50000;
  TTaskList mTasks;
};

// A bare Lua world: a state with the standard libraries that names itself
// as its own root in registry[1], as script objects do.
class LuaWorld {
 public:
  LuaWorld() : mState(lua_open()) {
    luaopen_base(mState);
    luaopen_table(mState);
    luaopen_string(mState);
    luaopen_math(mState);
    lua_settop(mState, 0);
    lua_pushlightuserdata(mState, mState);
    lua_rawseti(mState, LUA_REGISTRYINDEX, 1);
  }
  ~LuaWorld() {
    lua_close(mState);
  }
  LuaWorld(const LuaWorld&) = delete;
  LuaWorld& operator=(const LuaWorld&) = delete;
  lua_State* get() const { return mState; }

 private:
  lua_State* mState;
};
