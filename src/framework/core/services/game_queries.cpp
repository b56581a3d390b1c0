/*
 * Answers script queries from three places: the application state, the value store and the global
 * settings. The first two are fetched through callbacks on each call, and a missing callback or
 * object yields 0 or no action. The package is registered with Lua for exactly as long as the
 * object lives.
 */
#include "framework/core/services/game_queries.h"

#include <algorithm>

#include "core/platform/settings/settings_store.h"
#include "framework/core/values/app_state.h"
#include "framework/core/values/value_manager.h"

namespace {

constexpr int32_t kKeyLowerS = 115;
constexpr int32_t kKeyUpperS = 83;

}  // namespace

RPureFunc::RPureFunc(lua_State* mainState, StateSource state, ValuesSource values)
    : ILuaPackage(mainState, "purefunc"),
      mMainState(mainState),
      mState(std::move(state)),
      mValues(std::move(values)) {
  Register(mMainState, TString());
}

RPureFunc::~RPureFunc() { Unregister(mMainState, TString()); }

void RPureFunc::SetGameMode(int32_t mode) {
  // The local shared_ptr keeps the state alive until the call ends, even if its owner lets go
  // meanwhile.
  const std::shared_ptr<RState> state = mState ? mState() : nullptr;
  if (state) state->SetInt("app_gamemode", std::clamp(mode, 0, 1), true);
}

int32_t RPureFunc::GetGameMode() const {
  const std::shared_ptr<RState> state = mState ? mState() : nullptr;
  return state ? state->GetInt("app_gamemode", 0) : 0;
}

bool RPureFunc::IsGlimmerly() const { return TSettingsStore::Global().IsEnabled("glimmerly"); }

uint32_t RPureFunc::GetCurrentLevelNum() const {
  VValueManager* values = mValues ? mValues() : nullptr;
  // A negative stored value wraps in the cast: -1 reads as 4294967295.
  return values ? static_cast<uint32_t>(values->GetInt("game.levelsbeat", 0, true)) : 0;
}

bool RPureFunc::CheatsEnabled() const { return TSettingsStore::Global().IsEnabled("cheatmode"); }

int32_t RPureFunc::GetCashBalance() const {
  VValueManager* values = mValues ? mValues() : nullptr;
  return values ? values->GetInt("game.actualmoney", 0, true) : 0;
}

bool RPureFunc::OnMessage(const TPlatformEvent& event) {
  // Both letter codes are accepted, so the shortcut works whichever case the key event reports.
  const bool ctrlS = event.type == PlatformEventType::kKeyDown && (event.code == kKeyLowerS || event.code == kKeyUpperS) &&
                     (event.data & kModifierCtrl);
  if (ctrlS) {
    if (const std::shared_ptr<RState> state = mState ? mState() : nullptr) state->InitializeLanguage();
  }
  // Returning false even after a reload lets later members of the chain see the same key press.
  return false;
}
