/*
 * Reads typed values out of a wrapped Lua value by numeric key. PushField does the look-up and
 * leaves one value on success, nothing on failure; the number, string and table getters call it
 * under a stack guard that drops what remains. GetColor builds on GetTable and GetNumber.
 */
#include "core/platform/script/lua_table.h"

#include "core/platform/script/lua_stack_guard.h"
#include "lua/lauxlib.h"

namespace {

// Whether indexing the value cannot raise: a table, or a value whose
// metatable says how to index it.
bool Indexable(lua_State* state, int index) {
  if (lua_istable(state, index)) return true;
  if (!luaL_getmetafield(state, index, "__index")) return false;
  // luaL_getmetafield pushes the field only when it finds one, so only this path pops.
  lua_pop(state, 1);
  return true;
}

}  // namespace

bool TLuaTable::PushField(double key) {
  lua_State* state = GetState();
  PushValue();
  if (Indexable(state, -1)) {
    lua_pushnumber(state, key);
    lua_gettable(state, -2);
  } else {
    lua_pushnil(state);
  }
  lua_remove(state, -2);
  if (lua_isnil(state, -1)) {
    lua_pop(state, 1);
    return false;
  }
  return true;
}

double TLuaTable::GetNumber(double key, double defaultValue) {
  TLuaStackGuard guard(GetState());
  if (!PushField(key)) return defaultValue;
  // A numeric string converts too: "12" reads as 12.
  return lua_tonumber(GetState(), -1);
}

TString TLuaTable::GetString(double key, TString defaultValue) {
  TLuaStackGuard guard(GetState());
  if (!PushField(key)) return defaultValue;
  const char* text = lua_tostring(GetState(), -1);
  return text != nullptr ? TString(text) : TString();
}

std::unique_ptr<TLuaTable> TLuaTable::GetTable(double key) {
  TLuaStackGuard guard(GetState());
  if (!PushField(key) || !lua_istable(GetState(), -1)) return nullptr;
  // The new wrapper has its own registry entry, so it may outlive this one.
  return std::make_unique<TLuaTable>(GetState());
}

TColorF TLuaTable::GetColor(double key, const TColorF& defaultColor) {
  const std::unique_ptr<TLuaTable> color = GetTable(key);
  if (!color) return defaultColor;
  // With a default of (1, 1, 1, 1), {0.5, 0.2} gives (0.5, 0.2, 1, 1).
  return TColorF(static_cast<float>(color->GetNumber(1, defaultColor.r)),
                 static_cast<float>(color->GetNumber(2, defaultColor.g)),
                 static_cast<float>(color->GetNumber(3, defaultColor.b)),
                 static_cast<float>(color->GetNumber(4, defaultColor.a)));
}
