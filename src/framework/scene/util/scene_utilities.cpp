#include "framework/scene/util/scene_utilities.h"

#include <string>

#include "core/platform/files/asset_lookup.h"

TString StringOfChars(size_t count, char character) {
  const std::string text(count, character);
  return TString(text.c_str(), static_cast<int>(text.size()));
}

TString StringReplace(const TString& text, const TString& from, const TString& to) {
  TString result = text;
  if (from.Length() != 0) result.Replace(from, to, TString::kReplaceAll);
  return result;
}

int LuaGetFiles(lua_State* L) {
  lua_newtable(L);
  if (!lua_isstring(L, 1)) return 1;
  const TString folder(lua_tostring(L, 1));
  const bool recursive = lua_isboolean(L, 2) ? lua_toboolean(L, 2) != 0 : true;
  const int table = lua_gettop(L);
  TString cursor;
  int index = 0;
  while (FindNextAssetFile(folder, cursor, recursive)) {
    lua_pushlstring(L, cursor.CStr(), cursor.Length());
    lua_rawseti(L, table, ++index);
  }
  return 1;
}
