#include "framework/core/services/pause_manager.h"

#include "core/platform/script/lua_values.h"
#include "framework/core/binding/lua_utilities.h"

RPauseManager::RPauseManager(lua_State* mainState, IMainSceneManager& scenes, PauseFlags& flags)
    : ILuaPackage(mainState, "pause"), mMainState(mainState), mScenes(scenes), mFlags(flags) {
  Register(mMainState, TString());
}

RPauseManager::~RPauseManager() { Unregister(mMainState, TString()); }

void RPauseManager::ShowPauseWindow() {
  // The name is written as a quoted literal, so no name can run code of its
  // own. A pause window that cannot open (its script does not compile, its
  // file is missing) answers no value at all: the game is not left marked
  // paused with nothing showing, so that the next loss of the focus pauses
  // (and tries the window) again.
  if (!mPauseWindow.IsEmpty())
    QueueLuaCommand(mScenes, TString::Format("local function Count(...) return arg.n end "
                                             "if Count(DoModal( %s )) == 0 then "
                                             "pause.SetPaused(false) end",
                                             LuaQuoteString(mPauseWindow).CStr()));
}

bool RPauseManager::OnMessage(const TPlatformEvent& event) {
  if (event.type == PlatformEventType::kActivation && event.code == 0 && mFlags.available && !mFlags.paused) {
    mFlags.paused = true;
    ShowPauseWindow();
  }
  return false;
}
