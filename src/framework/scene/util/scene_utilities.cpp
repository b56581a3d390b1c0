/*
 * Repeats a character by way of a std::string, replaces text in a copy of its input, and hands the
 * Lua file listing whole to LuaFileGetFiles.
 */
#include "framework/scene/util/scene_utilities.h"

#include <string>

#include "framework/core/services/platform_packages.h"

TString StringOfChars(size_t count, char character) {
  const std::string text(count, character);
  return TString(text.c_str(), static_cast<int>(text.size()));
}

TString StringReplace(const TString& text, const TString& from, const TString& to) {
  TString result = text;
  if (from.Length() != 0) result.Replace(from, to, TString::kReplaceAll);
  return result;
}

int LuaGetFiles(lua_State* L) { return LuaFileGetFiles(L); }
