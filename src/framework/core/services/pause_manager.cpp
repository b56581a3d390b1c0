#include "framework/core/services/pause_manager.h"

#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_utilities.h"

RPauseManager::RPauseManager(lua_State* mainState, IMainSceneManager& scenes, PauseFlags& flags)
    : ILuaPackage(mainState, "pause"), mMainState(mainState), mScenes(scenes), mFlags(flags) {
  Register(mMainState, TString());
}

RPauseManager::~RPauseManager() { Unregister(mMainState, TString()); }

void RPauseManager::ShowPauseWindow() {
  // The name is written as a quoted literal, so no name can run code of its own.
  if (!mPauseWindow.IsEmpty())
    QueueLuaCommand(mScenes,
                    TString::Format("DoModal( %s );", LuaQuoteString(mPauseWindow).CStr()));
}

bool RPauseManager::OnMessage(const TPlatformEvent& event) {
  if (event.type == PlatformEventType::kActivation && event.code == 0 && mFlags.available && !mFlags.paused) {
    mFlags.paused = true;
    ShowPauseWindow();
  }
  return false;
}
