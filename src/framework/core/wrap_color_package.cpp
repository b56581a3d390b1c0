/*
 * Builds the global Lua table "color" from the C++ colour conversions. Conversions with the same
 * signature share one thunk: AddClosure stores the function's address as upvalue 1, and the thunk
 * casts it back and calls it. Colours travel as tables with r, g, b and a, triples with x, y and
 * z.
 */
#include <string>

#include "framework/core/color_conversion.h"
#include "framework/core/color_package.h"
#include "framework/core/core_scripts.h"
#include "framework/core/lua_utilities.h"
#include "lua/lua.h"

namespace {

using ColorFromThree = TColorRGBA (*)(float, float, float, float);
using ThreeFromColor = TColorTriple (*)(const TColorRGBA&);

float ArgFloat(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }

void SetNumberField(lua_State* L, const char* key, double value) {
  lua_pushstring(L, key);
  lua_pushnumber(L, value);
  lua_settable(L, -3);
}

float TableFloat(lua_State* L, int table, const char* key) {
  // lua_gettable would raise an error on a plain number or nil, so such an argument reads as 0.
  // The table index must be absolute, because the key pushed next would shift a negative one.
  if (!lua_istable(L, table)) return 0;
  lua_pushstring(L, key);
  lua_gettable(L, table);
  const float value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

int LuaCallColorFromThreeThunk(lua_State* L) {
  // Nothing checks this cast at run time: the address registered with this thunk must be of a
  // function with exactly this signature.
  auto fn = reinterpret_cast<ColorFromThree>(lua_touserdata(L, lua_upvalueindex(1)));
  const TColorRGBA c = fn(ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3), ArgFloat(L, 4));
  lua_newtable(L);
  SetNumberField(L, "r", c.r);
  SetNumberField(L, "g", c.g);
  SetNumberField(L, "b", c.b);
  SetNumberField(L, "a", c.a);
  return 1;
}

int LuaCallThreeFromColorThunk(lua_State* L) {
  auto fn = reinterpret_cast<ThreeFromColor>(lua_touserdata(L, lua_upvalueindex(1)));
  const TColorRGBA c{TableFloat(L, 1, "r"), TableFloat(L, 1, "g"), TableFloat(L, 1, "b"),
                     TableFloat(L, 1, "a")};
  const TColorTriple t = fn(c);
  lua_newtable(L);
  SetNumberField(L, "x", t.x);
  SetNumberField(L, "y", t.y);
  SetNumberField(L, "z", t.z);
  return 1;
}

int LuaCallHexFromColorThunk(lua_State* L) {
  const std::string text = RGBToHex(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3));
  lua_pushstring(L, text.c_str());
  return 1;
}

void AddClosure(lua_State* L, const char* name, lua_CFunction thunk, void* fn) {
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, fn);
  lua_pushcclosure(L, thunk, 1);
  lua_settable(L, -3);
}

}  // namespace

int OpenColorPackage(lua_State* L) {
  lua_newtable(L);
  AddClosure(L, "RGBFromHSL", LuaCallColorFromThreeThunk, reinterpret_cast<void*>(&RGBFromHSL));
  AddClosure(L, "RGBFromHSV", LuaCallColorFromThreeThunk, reinterpret_cast<void*>(&RGBFromHSV));
  AddClosure(L, "HSLFromRGB", LuaCallThreeFromColorThunk, reinterpret_cast<void*>(&HSLFromRGB));
  AddClosure(L, "HSVFromRGB", LuaCallThreeFromColorThunk, reinterpret_cast<void*>(&HSVFromRGB));
  // This thunk calls RGBToHex by name and reads no upvalue, so there is no address to store.
  AddClosure(L, "RGBToHex", LuaCallHexFromColorThunk, nullptr);
  lua_setglobal(L, "color");
  // The script runs last, so the global and its functions already exist when it starts.
  LuaRunString(L, FrameworkCoreScript("scripts/colors.lua"));
  return 0;
}
