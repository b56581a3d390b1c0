/*
 * Resolves style fields by walking Lua tables on the stack. The typed getters guard the stack
 * height, let PushStyleField push the style value and look the field up, then convert the value
 * left on top. PushFieldFrom does the search: it tries the value on top and, on a miss, pushes the
 * next table and calls itself. Each level removes the table it pushed, so a hit leaves just the
 * found value above the caller's.
 */
#include "core/platform/script/window_style.h"

#include <algorithm>

#include "core/platform/script/lua_globals.h"
#include "core/platform/script/lua_stack_guard.h"
#include "core/platform/script/lua_values.h"

bool TWindowStyle::PushField(TString name, bool useDefaultStyle) {
  std::vector<const void*> searched;
  return PushFieldFrom(name, useDefaultStyle, searched);
}

bool TWindowStyle::PushFieldFrom(const TString& name, bool useDefaultStyle, std::vector<const void*>& searched) {
  lua_State* state = mStyle ? mStyle->GetState() : nullptr;
  if (state == nullptr) return false;
  const bool onTable = lua_istable(state, -1);
  // Only a "parent" chain can loop back; the window style and the default
  // style may well be the same table, and both are searched then.
  if (onTable && !useDefaultStyle) searched.push_back(lua_topointer(state, -1));
  if (onTable) {
    LuaPushEngineString(state, name);
    lua_gettable(state, -2);
  } else {
    // No style table: the name is read among the script's globals, where
    // most names are unset.
    LuaLookUpGlobal(state, {name.CStr(), name.Length()}, LuaLookUpFault::kSilent);
  }
  if (!lua_isnil(state, -1)) return true;
  lua_pop(state, 1);

  // The default style is entered only from the first level: the recursive call passes false, so
  // later misses follow "parent".
  if (useDefaultStyle) {
    LuaGetGlobal(state, "gCurrentDefaultStyle");
  } else if (onTable) {
    lua_pushstring(state, "parent");
    lua_gettable(state, -2);
  } else {
    lua_pushnil(state);
  }
  // If A's parent is B and B's parent is A, a miss in both meets A again in `searched` and ends
  // the walk.
  if (!lua_istable(state, -1) ||
      std::find(searched.begin(), searched.end(), lua_topointer(state, -1)) != searched.end()) {
    lua_pop(state, 1);
    return false;
  }
  if (!PushFieldFrom(name, false, searched)) {
    lua_pop(state, 1);
    return false;
  }
  // Takes the table out from under the result: style, default, value becomes style, value.
  lua_remove(state, -2);
  return true;
}

// On a miss the style value stays pushed, so the caller needs a stack guard; it must also have
// checked mStyle for null.
bool TWindowStyle::PushStyleField(const TString& name) {
  lua_State* state = mStyle->GetState();
  mStyle->PushValue();
  if (!PushField(name, true)) return false;
  lua_remove(state, -2);
  return true;
}

double TWindowStyle::GetNumber(TString name, double defaultValue) {
  if (mStyle == nullptr) return defaultValue;
  TLuaStackGuard guard(mStyle->GetState());
  if (!PushStyleField(name)) return defaultValue;
  return LuaPopNumber(mStyle->GetState());
}

TString TWindowStyle::GetString(TString name, TString defaultValue) {
  if (mStyle == nullptr) return defaultValue;
  TLuaStackGuard guard(mStyle->GetState());
  if (!PushStyleField(name)) return defaultValue;
  return LuaPopString(mStyle->GetState());
}

bool TWindowStyle::GetBool(TString name, bool defaultValue) {
  if (mStyle == nullptr) return defaultValue;
  TLuaStackGuard guard(mStyle->GetState());
  if (!PushStyleField(name)) return defaultValue;
  return LuaPopBool(mStyle->GetState());
}

std::unique_ptr<TLuaTable> TWindowStyle::GetTable(TString name) {
  if (mStyle == nullptr) return nullptr;
  TLuaStackGuard guard(mStyle->GetState());
  if (!PushStyleField(name)) return nullptr;
  return std::make_unique<TLuaTable>(mStyle->GetState());
}

std::unique_ptr<TLuaFunction> TWindowStyle::GetFunction(TString name) {
  if (mStyle == nullptr) return nullptr;
  TLuaStackGuard guard(mStyle->GetState());
  if (!PushStyleField(name)) return nullptr;
  return std::make_unique<TLuaFunction>(mStyle->GetState());
}
