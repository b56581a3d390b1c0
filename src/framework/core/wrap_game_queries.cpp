/*
 * Gives scripts access to game state such as the mode, the level number, the cash balance and the
 * quit flag. Calls go straight to this object's members, so it must live as long as scripts can
 * make them.
 */
#include "framework/core/game_queries.h"
#include "framework/core/lua_binding.h"

void RPureFunc::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.Bind("QuitToMainMenu", this, &RPureFunc::QuitToMainMenu);
  methods.Bind("SetGameMode", this, &RPureFunc::SetGameMode);
  methods.Bind("GetGameMode", this, &RPureFunc::GetGameMode);
  methods.Bind("IsGlimmerly", this, &RPureFunc::IsGlimmerly);
  methods.Bind("GetCurrentLevelNum", this, &RPureFunc::GetCurrentLevelNum);
  methods.Bind("CheatsEnabled", this, &RPureFunc::CheatsEnabled);
  methods.Bind("GetCashBalance", this, &RPureFunc::GetCashBalance);
  methods.Bind("QuitOpen", this, &RPureFunc::QuitOpen);
  methods.Bind("SetQuitOpen", this, &RPureFunc::SetQuitOpen);
}
