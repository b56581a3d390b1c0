/*
 * Compiles a named Lua file to a binary chunk and shares it through the asset manager. Load asks
 * the manager for the name first; on a miss it compiles in a temporary state, collects the dumped
 * bytes through DumpWriter and wraps them in a new object. The temporary state closes on return,
 * so only the copied bytes and error text outlive it.
 */
#include "core/platform/script/script_code.h"

#include <memory>

#include "core/platform/assets/asset_manager.h"
#include "core/platform/log/content_error.h"
#include "core/platform/script/lua_file_layer.h"
#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_values.h"
#include "lua/lauxlib.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a failed lua_open never reaches lua_close.
struct LuaStateCloser {
  void operator()(lua_State* state) const { lua_close(state); }
};

}  // namespace

TScriptCode::TScriptCode(const char* bytes, std::uint32_t count) : mChunk(bytes, count) {}

std::shared_ptr<TScriptCode> TScriptCode::FromAsset(TAsset* asset) { return AssetCast<TScriptCode>(asset); }

// lua_dump may deliver the chunk in several pieces; appending joins them in order in the string
// passed as buffer.
int TScriptCode::DumpWriter(lua_State*, const void* bytes, std::size_t count, void* buffer) {
  static_cast<std::string*>(buffer)->append(static_cast<const char*>(bytes), count);
  return 1;
}

std::shared_ptr<TScriptCode> TScriptCode::Load(TString name, TString path, TString* errorText,
                                               int* statusOut) {
  // Set before the early returns, so an empty name or a cached asset leaves status 0 and errorText
  // untouched.
  if (statusOut != nullptr) *statusOut = 0;
  if (name.IsEmpty()) return nullptr;
  TAssetManager* manager = TAssetManager::Get();
  if (manager != nullptr) {
    if (std::shared_ptr<TScriptCode> cached = FromAsset(manager->Find(name))) return cached;
  }

  // A scratch state without libraries compiles the file; the file layer
  // resolves the name.
  InstallLuaFileLayer();
  std::unique_ptr<lua_State, LuaStateCloser> state(lua_open());
  std::shared_ptr<TScriptCode> code;
  if (state) {
    lua_State* L = state.get();
    const TString searchPath = path.IsEmpty() ? TString("assets/?;../?;?") : path;
    lua_pushlstring(L, searchPath.CStr(), searchPath.Length());
    LuaSetGlobal(L, "LUA_PATH");
    const int status = luaL_loadfile(L, name.CStr());
    if (statusOut != nullptr) *statusOut = status;
    if (status == 0) {
      std::string chunk;
      // A nonzero answer is taken as success here, unlike the status of luaL_loadfile, where 0 is.
      if (lua_dump(L, DumpWriter, &chunk) != 0) {
        code = std::make_shared<TScriptCode>(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
      } else if (errorText != nullptr) {
        *errorText = "cannot dump the compiled chunk";
      }
    } else {
      const TString message = LuaErrorMessageText(L, -1);
      // The script is never run: its fault is said where it is found.
      if (status == LUA_ERRSYNTAX) ReportLuaError(message, name);
      if (errorText != nullptr) *errorText = message;
    }
  } else {
    if (statusOut != nullptr) *statusOut = LUA_ERRMEM;
    if (errorText != nullptr) *errorText = "not enough memory";
  }
  if (manager != nullptr) manager->Add(name, code);
  return code;
}
