#pragma once

#include <cstddef>
#include <span>
#include <string_view>

// Lua sources that the build embeds in the program (engine_embed_lua in
// cmake/Engine.cmake): each .lua file's text exactly as it stands in the
// source tree, compiled by the language's compiler when the program loads it.
// Scripts that the engine carries live as .lua files and never as C++ strings.
// They run as the engine's own Lua, through LuaLoadEngineChunk (or the
// runners over it, lua_globals.h), which keeps what they define and set in
// the globals past a guard a game put there; the engine_globals_raw check
// finds one handed to the language's loaders instead.
struct EmbeddedScript {
  // The file's path below the folder that embeds it ("chunks/dump_table.lua").
  std::string_view name;
  // The file's bytes; a NUL follows them, so text.data() is also a C string.
  std::string_view text;
};

// The scripts that one engine_embed_lua call embedded, in the order given there.
class EmbeddedScripts {
 public:
  explicit constexpr EmbeddedScripts(std::span<const EmbeddedScript> scripts) : mScripts(scripts) {}

  // The script of that name, or null when none was embedded under it.
  const EmbeddedScript* Find(std::string_view name) const {
    for (const EmbeddedScript& script : mScripts) {
      if (script.name == name) return &script;
    }
    return nullptr;
  }

  std::span<const EmbeddedScript> All() const { return mScripts; }

 private:
  std::span<const EmbeddedScript> mScripts;
};
