/*
 * Recording doubles for the platform, the scene manager and the string table, and a gtest fixture
 * that builds a core object over them. The core calls the doubles through their interfaces; they
 * keep what they were handed in public fields, and a test reads these after driving the core with
 * Send or with a Lua script. Both recording doubles refer to the one task list of the base
 * fixture: the platform hands it out, and the scene manager creates the main script on it.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/binding/script.h"
#include "framework/core/services/hadex.h"
#include "framework_fixture.h"

// A platform that records what the core asks of it.
class RecordingPlatform : public IFrameworkPlatform {
 public:
  explicit RecordingPlatform(TTaskList& tasks) : tasks(tasks) {}
  TTaskList& GetTaskList() override { return tasks; }
  uint32_t GetTime() override { return GetPlatformTime(); }
  // Only notes the code and returns, so the test runs on and can count several exits.
  void Exit(int32_t code) override { exitCodes.push_back(code); }
  DisplayMode GetDisplayMode() override { return mode; }
  void SetDisplay(int32_t width, int32_t height, bool fullScreen) override { mode = {width, height, fullScreen}; }
  void ShowCursor(bool show) override { cursorShown = show; }
  void SetWindowTitle(const TString& text) override { title = text.CStr(); }
  bool SetCursor(const TString& name, const VPoint& hotSpot) override {
    // A name outside knownImages is refused and the former cursor stays, so a test can tell a
    // refused change from a made one.
    if (!knownImages.count(name.CStr())) return false;
    cursor = name.CStr();
    return true;
  }
  void ToggleDebugOverlay() override { ++overlayToggles; }
  bool SetClipboardText(const TString& text) override {
    clipboard = text.CStr();
    return true;
  }
  TString GetClipboardText() override { return clipboard.c_str(); }

  TTaskList& tasks;
  std::vector<int32_t> exitCodes;
  DisplayMode mode{800, 600, true};
  bool cursorShown = true;
  std::string title;
  std::string cursor;
  std::map<std::string, int> knownImages{{"cursor/cursor", 1}};
  int overlayToggles = 0;
  std::string clipboard;
};

// The scene manager's share: the main script, the events that reach it and
// the scripts and commands it was asked to queue.
class RecordingSceneManager : public IMainSceneManager {
 public:
  explicit RecordingSceneManager(TTaskList& tasks) : tasks(tasks) {}
  // The script is made on the first request and kept, so later callers share one Lua state until
  // script is reset. The file is looked for only at that moment: a test with its own main script
  // must write it before the first request.
  std::shared_ptr<VScript> GetScript() override {
    if (!script) {
      script = VScript::Create(tasks);
      if (FileExists("scripts/scenemanager.lua")) script->LoadFile("scripts/scenemanager.lua");
    }
    return script;
  }
  bool HandleMessage(const TPlatformEvent& event) override {
    events.push_back(event.type);
    return false;
  }
  bool RunScript(const TString& name) override {
    queued.push_back(name.CStr());
    return commandLoop;
  }
  bool QueueCommand(const TString& text) override {
    commands.push_back(text.CStr());
    return true;
  }

  TTaskList& tasks;
  std::shared_ptr<VScript> script;
  std::vector<PlatformEventType> events;
  std::vector<std::string> queued;
  std::vector<std::string> commands;
  bool commandLoop = true;  // what RunScript answers
};

// A string table of fixed texts; a missing label answers the label.
class FixedStrings : public IStringTable {
 public:
  TString GetString(const TString& label) override {
    const auto it = texts.find(label.CStr());
    return it == texts.end() ? label : TString(it->second.c_str());
  }
  // Joins the arguments with bars so that a test can see each one: label "a" without a text and
  // arguments "x" and "y" give "a|x|y".
  TString Expand(const TString& label, const std::vector<TString>& arguments) override {
    TString text = GetString(label);
    for (const TString& argument : arguments) text += TString("|") + argument;
    return text;
  }
  std::map<std::string, std::string> texts;
};

// A core object over the recording doubles, with its main state.
class HadexTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Set before the core is built, because construction already sets the window title.
    strings.texts["app_title"] = "Hidden<br>Worlds<br>Deluxe";
    hadex = std::make_unique<Hadex>(platform, scenes, &strings);
  }
  void TearDown() override {
    // The core goes first, then the script it was using, and both before the base fixture's own
    // teardown.
    hadex.reset();
    scenes.script.reset();
    FrameworkTest::TearDown();
  }
  // Usable only while the core exists; after hadex.reset() a test has to take the state from
  // scenes.script.
  lua_State* L() const { return hadex->GetMainState(); }
  void Send(PlatformEventType type, int32_t code = 0, int16_t x = 0, int16_t y = 0, uint32_t data = 0) {
    TPlatformEvent event;
    event.type = type;
    event.code = code;
    event.x = x;
    event.y = y;
    event.data = data;
    hadex->HandleMessage(event);
  }

  RecordingPlatform platform{mTasks};
  RecordingSceneManager scenes{mTasks};
  FixedStrings strings;
  // Declared last, so it is destroyed before the doubles it was given.
  std::unique_ptr<Hadex> hadex;
};
