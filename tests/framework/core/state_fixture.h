#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/platform/files/data_folders.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/value_manager.h"
#include "hadex_fixture.h"

// A platform that also records volumes and string loads.
class StatePlatform : public RecordingPlatform {
 public:
  using RecordingPlatform::RecordingPlatform;
  bool SetFullScreen(bool fullScreen) override {
    if (refuseSwitch) return false;
    mode.fullScreen = fullScreen;
    return true;
  }
  void SetSoundGroupVolume(int32_t group, float level) override { volumes.emplace_back(group, level); }
  void SetMasterVolume(float level) override { master = level; }
  void LoadStrings(const TString& file) override { stringFiles.emplace_back(file.CStr()); }

  bool refuseSwitch = false;
  std::vector<std::pair<int32_t, float>> volumes;
  float master = -1;
  std::vector<std::string> stringFiles;
};

// A core object whose preferences live in a user folder inside the test
// folder; Restart destroys the core (the store writes its file) and makes a
// new one on a fresh main state, as a new run of the game would.
class StateTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetDataFolders((mRoot + "/user").c_str(), (mRoot + "/common").c_str(), "");
    std::filesystem::create_directories(mRoot + "/user");
    Start();
  }
  void TearDown() override {
    Stop();
    SetDataFolders("", "", "");
    FrameworkTest::TearDown();
  }
  void Start() { hadex = std::make_unique<Hadex>(platform, scenes, &strings); }
  void Stop() {
    hadex.reset();
    scenes.script.reset();
    mTasks.Clear();
  }
  void Restart() {
    Stop();
    Start();
  }

  lua_State* L() const { return hadex->GetMainState(); }
  RState& State() const { return *hadex->GetState(); }
  VValueManager& Values() const { return *hadex->GetValueManager(); }
  // The tostring form of a Lua expression on the main state ("error: ..."
  // when it fails).
  std::string Eval(const std::string& expression) {
    const std::string error = Run(L(), "gResult = tostring(" + expression + ")");
    return error.empty() ? Global(L(), "gResult") : "error: " + error;
  }

  StatePlatform platform{mTasks};
  RecordingSceneManager scenes{mTasks};
  FixedStrings strings;
  std::unique_ptr<Hadex> hadex;
};
