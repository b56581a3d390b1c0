#pragma once

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/framework_platform.h"

// The two pause flags. They outlive the pause package: a new package starts
// from what the old one left, so the owner keeps them for the process.
struct PauseFlags {
  bool available = false;  // scripts allow the automatic pause
  bool paused = false;     // set by scripts and the automatic pause, cleared by scripts
};

// The Lua package "pause": the pause flags and the pause window, a modal
// scene opened on request or when the game window loses the focus while
// pausing is available. Never consumes an event. Main thread only.
class RPauseManager final : public ILuaPackage, public IMessageHook {
 public:
  // Publishes "pause" on `mainState` (may be null).
  // The pause window opens from `scenes`' command loop.
  RPauseManager(lua_State* mainState, IMainSceneManager& scenes, PauseFlags& flags);
  ~RPauseManager() override;

  void SetPauseAvailable(bool available) { mFlags.available = available; }
  bool IsPauseAvailable() const { return mFlags.available; }
  bool IsPaused() const { return mFlags.paused; }
  void SetPaused(bool paused) { mFlags.paused = paused; }
  // Queues the opening of the pause window (nothing while none is named);
  // one that cannot open clears the paused flag.
  void ShowPauseWindow();
  void SetPauseWindow(const TString& name) { mPauseWindow = name; }

  bool OnMessage(const TPlatformEvent& event) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  lua_State* mMainState;
  IMainSceneManager& mScenes;
  PauseFlags& mFlags;
  TString mPauseWindow;
};
