#include "game/game_windows.h"

#include <memory>

#include "core/app/platform_sound.h"
#include "core/app/platform.h"
#include "core/app/platform_impl.h"
#include "core/windows/kinds/engine_windows.h"
#include "framework/core/binding/script.h"
#include "game/game_scene_services.h"
#include "lua/lauxlib.h"

namespace {

struct DialogGlobal {
  TEngineWindows* windows;
  VScript* script;
};

// EngineDialog(file, callback): upvalue 1 is the DialogGlobal.
int EngineDialog(lua_State* state) {
  auto* global = static_cast<DialogGlobal*>(lua_touserdata(state, lua_upvalueindex(1)));
  if (global == nullptr || !lua_isstring(state, 1)) {
    lua_pushboolean(state, 0);
    return 1;
  }
  const TString file = lua_tostring(state, 1);
  // The callback waits in the registry under a key of its own, the address
  // of a block the answer holds: the registry's integer keys are no place
  // for it (reference lists keep their free list at key 1, where the state
  // names itself).
  std::shared_ptr<const char> callback;
  if (lua_isfunction(state, 2)) {
    callback = std::make_shared<const char>('\0');
    lua_pushlightuserdata(state, const_cast<char*>(callback.get()));
    lua_pushvalue(state, 2);
    lua_rawset(state, LUA_REGISTRYINDEX);
  }
  VScript* script = global->script;
  const bool opened =
      global->windows->OpenDialog(file, [script, callback](const std::optional<TString>& answer) {
        if (!callback) return;
        lua_State* L = script->GetState();
        const int top = lua_gettop(L);
        void* key = const_cast<char*>(callback.get());
        lua_pushlightuserdata(L, key);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, key);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
        // No answer (no button closed the dialog, or its script failed) is nil.
        if (answer)
          lua_pushstring(L, answer->CStr());
        else
          lua_pushnil(L);
        script->CallFunction(1, 0);
        lua_settop(L, top);
      });
  if (!opened && callback) {
    lua_pushlightuserdata(state, const_cast<char*>(callback.get()));
    lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
  }
  lua_pushboolean(state, opened ? 1 : 0);
  return 1;
}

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

void RegisterEngineDialogGlobal(lua_State* state, TEngineWindows& windows, VScript& script) {
  lua_pushstring(state, "EngineDialog");
  auto* global = static_cast<DialogGlobal*>(lua_newuserdata(state, sizeof(DialogGlobal)));
  global->windows = &windows;
  global->script = &script;
  // The block lives as the function's upvalue, as long as the function.
  lua_pushcclosure(state, EngineDialog, 1);
  lua_settable(state, LUA_GLOBALSINDEX);
}
