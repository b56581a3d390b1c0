#pragma once

#include <functional>
#include <memory>

#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/framework_platform.h"

class RState;
class VValueManager;

// The Lua package "purefunc": queries and switches about the game's state
// that scripts need in one place (the game mode kept in the preferences, the
// edition and cheat settings, two game values, the quit-open flag), and the
// shortcut Ctrl+S that reloads the current language's texts. The state and
// the value store are asked for as they are needed, since they come and go
// independently. Never consumes an event. Main thread only.
class RPureFunc final : public ILuaPackage, public IMessageHook {
 public:
  using StateSource = std::function<std::shared_ptr<RState>()>;
  using ValuesSource = std::function<VValueManager*()>;

  RPureFunc(lua_State* mainState, StateSource state, ValuesSource values);
  ~RPureFunc() override;

  void QuitToMainMenu() {}
  // Clamped to 0..1 and saved in the global block "app_gamemode".
  void SetGameMode(int32_t mode);
  int32_t GetGameMode() const;
  bool IsGlimmerly() const;
  // The game value "game.levelsbeat" (0 without it), as unsigned.
  uint32_t GetCurrentLevelNum() const;
  bool CheatsEnabled() const;
  int32_t GetCashBalance() const;
  bool QuitOpen() const { return mQuitOpen; }
  void SetQuitOpen(bool open) { mQuitOpen = open; }

  bool OnMessage(const TPlatformEvent& event) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  lua_State* mMainState;
  StateSource mState;
  ValuesSource mValues;
  bool mQuitOpen = false;
};
