#include "framework/core/binding/lua_binding.h"
#include "framework/core/values/app_state.h"

void RState::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.AddNumber("SCREEN_WIDTH", kScreenWidth);
  methods.AddNumber("SCREEN_HEIGHT", kScreenHeight);
  methods.Bind("CreateNewUser", this, &RState::CreateNewUser);
  methods.Bind("DeleteUser", this, &RState::DeleteUser);
  methods.Bind("GetCurrentUser", this, &RState::GetCurrentUser);
  methods.Bind("SetCurrentUser", this, &RState::SetCurrentUser);
  methods.Bind("GetUserName", this, &RState::GetUserName);
  methods.Bind("SetUserName", this, &RState::SetUserName);
  methods.Bind("GetCurrentUserName", this, &RState::GetCurrentUserName);
  methods.Bind("SetCurrentUserName", this, &RState::SetCurrentUserName);
  methods.Bind("GetNumUsers", this, &RState::GetNumUsers);
  methods.Bind("IsNameInUse", this, &RState::IsNameInUse);
  methods.Bind("IsFullScreen", this, &RState::IsFullScreen);
  methods.Bind("UpdateFullScreen", this, &RState::UpdateFullScreen);
  methods.Bind("ToggleFullScreen", this, &RState::ToggleFullScreen);
  methods.Bind("InitializeSound", this, &RState::InitializeSound);
  methods.Bind("InitializeLanguage", this, &RState::InitializeLanguage);
  methods.Bind("SetLanguage", this, &RState::SetLanguage);
  methods.Bind("GetLanguage", this, &RState::GetLanguage);
  methods.AddRaw("GetAvailableLanguages", [](lua_State* L) {
    lua_newtable(L);
    int index = 0;
    for (const TString& code : GetAvailableLanguages()) {
      lua_binding::Push(L, code);
      lua_rawseti(L, -2, ++index);
    }
    return 1;
  });
}
