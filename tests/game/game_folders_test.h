#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/platform/log/log.h"
#include "host/os/folders.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

// A test that runs the game's start-up: the user, common and desktop data
// folders live in a scratch folder, and the log and the current folder are
// put back afterwards.
class GameFoldersTest : public testing::Test {
 protected:
  explicit GameFoldersTest(const std::string& label) : mData(label) {}
  void SetUp() override { mStartFolder = host::os::CurrentFolder(); }
  void TearDown() override {
    SetLogFile(nullptr);
    host::os::SetCurrentFolder(mStartFolder);
  }

  test_support::TempFolder mData;
  test_support::ScopedEnv mUser{"ENGINE_USER_DIR", mData / "user"};
  test_support::ScopedEnv mCommon{"ENGINE_COMMON_DIR", mData / "common"};
  test_support::ScopedEnv mDesktop{"ENGINE_DESKTOP_DIR", mData / "user"};
  std::string mStartFolder;
};
