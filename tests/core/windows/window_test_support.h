#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "core/platform/script/lua_function.h"
#include "core/platform/script/lua_values.h"
#include "core/platform/tasks/platform_time.h"
#include "core/platform/tasks/task_list.h"
#include "core/windows/modal_window.h"
#include "core/windows/window_message.h"
#include "core/windows/screen.h"
#include "core/windows/window.h"
#include "core/windows/window_manager.h"
#include "core/windows/window_script.h"
#include "core/windows/window_host.h"
#include "core/windows/window_kinds.h"
#include "host/os/folders.h"
#include "lua/lua.h"
#include "support/platform_test.h"

// A canvas that records what it was asked to draw.
class RecordingCanvas : public TWindowCanvas {
 public:
  struct Fill {
    TRect rect;
    TColorF color;
    TRect viewport;
  };

  void FillRect(const TRect* rect, const TColorF& color) override {
    mFills.push_back({rect != nullptr ? *rect : TRect(), color, mViewports.empty() ? TRect() : mViewports.back()});
  }
  void PushViewport(const TRect& rect) override { mViewports.push_back(rect); }
  void PopViewport() override {
    if (!mViewports.empty()) mViewports.pop_back();
  }

  std::vector<Fill> mFills;
  std::vector<TRect> mViewports;
};

// The platform as the window system sees it, with settings, strings and a
// clipboard held in memory.
class FakeWindowHost : public TWindowHost {
 public:
  TString GetConfig(const TString& key) override { return key == "answer" ? TString("42") : TString(); }
  bool IsEnabled(const TString& key) override { return GetConfig(key).ToInt() != 0; }
  uint32_t GetTime() override { return mNow; }
  bool StringToClipboard(const TString& text) override {
    mClipboard = text.CStr();
    return true;
  }
  TString GetClipboardText() override { return TString(mClipboard.c_str()); }
  void OpenURL(const TString& address) override { mOpened.push_back(address.CStr()); }
  TString GetString(const TString& label, const TStringArguments& arguments) override {
    return TString("[") + label + ":" + arguments[0] + "]";
  }
  TRect GetScreenRect() override { return TRect(0, 0, 640, 480); }
  TTaskList* GetTaskList() override { return &mTasks; }
  TWindowCanvas* GetCanvas() override { return &mCanvas; }

  uint32_t mNow = 1000;
  std::string mClipboard;
  std::vector<std::string> mOpened;
  RecordingCanvas mCanvas;
  TTaskList mTasks;
};

// A button window as the widgets will provide one: it counts its clicks and
// fires, and can be the default or cancel button.
class FakeButton : public TWindow, public IWindowButton {
 public:
  explicit FakeButton(TWindowManager& manager) : TWindow(manager) {}
  static std::unique_ptr<TWindow> Create(TWindowManager& manager) { return std::make_unique<FakeButton>(manager); }

  IWindowButton* AsButton() override { return this; }
  bool OnMouseLeave() override {
    ++mMouseLeaves;
    return true;
  }
  TString GetLabelText() override { return mLabel; }
  void SetLabelText(const TString& text) override { mLabel = text; }
  bool IsDefaultButton() const override { return mDefault; }
  bool IsCancelButton() const override { return mCancel; }
  bool Fire() override {
    ++mFires;
    return true;
  }
  bool Click() override {
    ++mClicks;
    return true;
  }
  bool GetToggleState() const override { return mToggle; }
  void SetToggleState(bool state) override { mToggle = state; }
  void SetLuaCommand(std::unique_ptr<TLuaFunction> command) override { mCommand = std::move(command); }

  TString mLabel;
  bool mDefault = false;
  bool mCancel = false;
  bool mToggle = false;
  int mFires = 0;
  int mClicks = 0;
  int mMouseLeaves = 0;
  std::unique_ptr<TLuaFunction> mCommand;
};

// A window that records the messages offered to it and handles those of one
// type.
class RecordingWindow : public TWindow {
 public:
  explicit RecordingWindow(TWindowManager& manager, uint32_t handles = 0xFFFFFFFF)
      : TWindow(manager), mHandles(handles) {}
  bool HandleMessage(TMessage* message) override {
    mSeen.push_back(message->GetCode());
    return message->GetCode() == mHandles;
  }
  void OnFocus(TWindow* previous) override { ++mFocused; }

  uint32_t mHandles;
  std::vector<uint32_t> mSeen;
  int mFocused = 0;
};

// Each test runs in the platform fixture (a fresh current folder, where
// dialog files go below "assets/", with the log inside it and the
// process-wide state reset) with a window manager over the fake host.
class WindowTest : public test_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetPlatformTimeSource([this] { return mHost.mNow; });
    mManager = std::make_unique<TWindowManager>(mHost);
  }

  void TearDown() override {
    // The windows and queued messages hold Lua values: they go while the
    // script's state is still open.
    mManager->SetScript(nullptr);
    mManager.reset();
    mScript.reset();
    PlatformTest::TearDown();
  }

  // Makes the window script and installs it.
  TWindowScript& MakeScript() {
    mScript = std::make_unique<TWindowScript>(*mManager, mHost);
    mManager->SetScript(mScript.get());
    return *mScript;
  }

  TScreen& MakeScreen() { return *mManager->SetScreen(std::make_unique<TScreen>(*mManager)); }

  // Pushes a modal window of that name (size 0: it takes its parent's).
  TModalWindow& PushModal(const char* name) {
    auto modal = std::make_unique<TModalWindow>(*mManager);
    modal->SetName(name);
    return *mManager->PushModal(std::move(modal));
  }

  // Adds a child made by the caller and answers it.
  template <class Window>
  Window& Add(TWindow& parent, std::unique_ptr<Window> child, const char* name = "") {
    Window& added = *child;
    added.SetName(name);
    parent.AddChild(std::move(child), false);
    return added;
  }

  void Run(const std::string& text) { mScript->DoLuaString(text.c_str()); }

  // The global of the window script as tostring shows it.
  std::string Global(const char* name) const {
    lua_State* state = mScript->GetState();
    const int top = lua_gettop(state);
    lua_getglobal(state, "tostring");
    lua_getglobal(state, name);
    lua_call(state, 1, 1);
    std::string text = lua_tostring(state, -1);
    lua_settop(state, top);
    return text;
  }

  // One frame of the host's task list.
  void Frame() { mHost.mTasks.Run(TTaskPass::kOrdinary); }

  FakeWindowHost mHost;
  std::unique_ptr<TWindowManager> mManager;
  std::unique_ptr<TWindowScript> mScript;
};
