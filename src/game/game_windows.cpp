#include "game/game_windows.h"

#include "core/app/platform.h"
#include "core/app/platform_impl.h"
#include "core/app/platform_sound.h"
#include "core/windows/kinds/engine_windows.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_wrapper.h"
#include "game/game_scene_services.h"
#include "lua/lua.h"

namespace {

// EngineDialog(file, callback): upvalue 1 is the engine windows.
int EngineDialog(lua_State* state) {
  auto* windows = static_cast<TEngineWindows*>(lua_touserdata(state, lua_upvalueindex(1)));
  if (windows == nullptr || !lua_isstring(state, 1)) {
    lua_pushboolean(state, 0);
    return 1;
  }
  const TString file = lua_tostring(state, 1);
  // The callback is held by a value handle, as every Lua value the game
  // keeps: it lives in its world's root state, and a world that closes
  // before the answer leaves a handle that calls nothing.
  std::shared_ptr<VLuaFunction> callback;
  if (lua_isfunction(state, 2)) {
    lua_pushvalue(state, 2);
    callback = VLuaFunction::FromStack(state);
  }
  const bool opened =
      windows->OpenDialog(file, [callback](const std::optional<TString>& answer) {
        if (!callback || !callback->IsValid()) return;
        lua_State* L = callback->GetState();
        const int top = lua_gettop(L);
        // No answer (no button closed the dialog, or its script failed) is nil.
        if (answer)
          lua_pushstring(L, answer->CStr());
        else
          lua_pushnil(L);
        callback->Call(1, 0);
        lua_settop(L, top);
      });
  lua_pushboolean(state, opened ? 1 : 0);
  return 1;
}

// For the script reference.
constexpr VLuaDoc kEngineDialogDocs[] = {
    {"EngineDialog", "(file: string, [callback: function]) -> boolean",
     "Opens the engine-window dialog of the file (under assets/) over the game, taking all input "
     "until it closes; callback(answer) then gets the answer (nil when none). False, and no call, "
     "while another dialog or the splash screen runs."},
};

}  // namespace

void TGameWindowsRenderer::EndDraw() {
  if (mWindows != nullptr) mWindows->Draw();
  VSceneRendererAdapter::EndDraw();
}

std::unique_ptr<TEngineWindows> AssembleGameWindows(TPlatform& platform, TGameSceneServices& services) {
  TPlatformImpl& impl = platform.Impl();
  if (impl.WindowManager() == nullptr) return nullptr;
  TPlatformSound* sound = impl.Sound();
  return AssembleEngineWindows({*impl.WindowManager(), impl.WindowScript(), impl.Renderer(), impl.TextureContext(),
                                services.Fonts(), sound != nullptr ? sound->Manager() : nullptr});
}

void RegisterEngineDialogGlobal(lua_State* state, TEngineWindows& windows) {
  lua_pushstring(state, "EngineDialog");
  lua_pushlightuserdata(state, &windows);
  lua_pushcclosure(state, EngineDialog, 1);
  lua_settable(state, LUA_GLOBALSINDEX);
  DocumentGlobals(state, "", kEngineDialogDocs);
}
