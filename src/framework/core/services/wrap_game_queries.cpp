#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/game_queries.h"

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
