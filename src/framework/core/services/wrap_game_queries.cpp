/*
 * Exposes a handful of game queries and script-owned settings to Lua, binding each script name to
 * the method of the same name on one object. The documentation table feeds the script reference
 * and has no part in the calls themselves. Since the bindings are made with the object's pointer,
 * calls from scripts act on that instance's state, such as the flag shared by QuitOpen and
 * SetQuitOpen.
 */
#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/game_queries.h"

namespace {

// For the script reference.
constexpr VLuaDoc kQueriesDocs[] = {
    {"QuitToMainMenu", "() -> nothing", "Does nothing."},
    {"SetGameMode", "(mode: integer) -> nothing",
     "Keeps the game mode (0 or 1; others are clamped) in the player's preferences."},
    {"GetGameMode", "() -> integer", "The kept game mode (0 when none)."},
    {"IsGlimmerly", "() -> boolean",
     "Whether the setting \"glimmerly\" (the preview edition) is on."},
    {"GetCurrentLevelNum", "() -> integer", "The game value \"game.levelsbeat\" (0 when none)."},
    {"CheatsEnabled", "() -> boolean",
     "Whether the developer cheat mode (setting \"cheatmode\") is on."},
    {"GetCashBalance", "() -> integer", "The game value \"game.actualmoney\" (0 when none)."},
    {"QuitOpen", "() -> boolean", "The flag of SetQuitOpen."},
    {"SetQuitOpen", "(open: boolean) -> nothing",
     "Sets a flag for the scripts' own use (whether the quit question is open)."},
};

}  // namespace

void RPureFunc::RegisterLuaMethods(VLuaMethodTable& methods) {
  // Attached before the first Bind and held until the method returns, so it is still alive while
  // the methods below are added.
  const auto docs = methods.Document(kQueriesDocs);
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
