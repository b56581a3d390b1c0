#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"
#include "lua/lua.h"

// A compiled Lua chunk held as an asset, so that a script file is compiled
// once per name and later loaded from memory while something holds it.
// Load it into a state with luaL_loadbuffer (GetChunk, GetSize).
class TScriptCode : public TAsset {
  DECLARE_KIND(TScriptCode, TAsset)

  // Copies the chunk's bytes (which may hold NULs).
  TScriptCode(const char* bytes, std::uint32_t count);

  // The compiled chunk of the script file `name`: the asset manager's live
  // chunk of that name, else the file compiled now (read through the file
  // layer) and cached under the name, also when compiling failed (as an
  // empty entry, so the next request compiles again). On failure the answer
  // is empty and `errorText`, when given, receives the compiler's message.
  // A file that does not compile (LUA_ERRSYNTAX) is named here, with the
  // file and line the compiler gives, once (ReportLuaError): every loader
  // of scripts by name (a node's "include", the hidden objects' effects
  // file, asset lists, particle scripts) says it so. `statusOut` (when
  // given) receives the compile's status: 0, LUA_ERRFILE for a file that
  // cannot be read, LUA_ERRSYNTAX, LUA_ERRMEM. An empty name answers empty
  // without touching the cache. `path` is the module search path during
  // compilation ("assets/?;../?;?" when empty).
  static std::shared_ptr<TScriptCode> Load(TString name, TString path, TString* errorText = nullptr,
                                           int* statusOut = nullptr);

  // The asset as a chunk when its kind test accepts TScriptCode, else empty.
  static std::shared_ptr<TScriptCode> FromAsset(TAsset* asset);
  static std::shared_ptr<TScriptCode> FromAsset(const std::shared_ptr<TAsset>& asset) {
    return FromAsset(asset.get());
  }

  // The chunk writer for lua_dump: appends the bytes to the std::string
  // that `buffer` points to; answers 1, as every chunk writer does.
  static int DumpWriter(lua_State* state, const void* bytes, std::size_t count, void* buffer);

  const char* GetChunk() const { return mChunk.data(); }
  std::uint32_t GetSize() const { return static_cast<std::uint32_t>(mChunk.size()); }

 private:
  std::string mChunk;
};
