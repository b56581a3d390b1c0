/*
 * Builds the Lua global "color", which converts between colour tables and hue-based triples, and
 * runs the script that supplies the colour constructors. Three small C functions serve the five
 * entries: each entry is a closure, and for the four hue conversions its upvalue carries the C++
 * function to call. Arguments are read leniently, so a missing number becomes 0 instead of raising
 * an error.
 */
#include <string>

#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_composite_values.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/core_scripts.h"
#include "framework/core/services/color_conversion.h"
#include "framework/core/services/color_package.h"
#include "lua/lua.h"

namespace {

using ColorFromThree = TColorRGBA (*)(float, float, float, float);
using ThreeFromColor = TColorTriple (*)(const TColorRGBA&);

// lua_tonumber gives 0 for a missing or non-numeric argument, which is how an alpha that is left
// out becomes 0.
float ArgFloat(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }

// A colour channel: entry `index` as every colour reader takes it, else the
// named field for tables written by hand ({r = 1, g = 0.5, b = 0}).
float ChannelFloat(lua_State* L, int table, int index, const char* key) {
  // `table` has to be a positive stack index, because the pushes below would shift what a negative
  // one refers to.
  if (!lua_istable(L, table)) return 0;
  lua_rawgeti(L, table, index);
  // For {r = 1, g = 0.5, b = 0} entry 1 is nil, so it is popped and "r" is looked up instead,
  // giving 1. The pop keeps the stack level on both paths.
  if (!lua_isnumber(L, -1)) {
    lua_pop(L, 1);
    lua_pushstring(L, key);
    lua_gettable(L, table);
  }
  // A channel found under neither key is nil here and reads as 0.
  const float value = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  return value;
}

int LuaCallColorFromThreeThunk(lua_State* L) {
  // The cast must name exactly the signature that OpenColorPackage stored, since a light userdata
  // carries no type to check.
  auto fn = reinterpret_cast<ColorFromThree>(lua_touserdata(L, lua_upvalueindex(1)));
  const TColorRGBA c = fn(ArgFloat(L, 1), ArgFloat(L, 2), ArgFloat(L, 3), ArgFloat(L, 4));
  // Entries 1-4 for the colour readers, the names for scripts.
  LuaPushColor(L, TLuaColor{c.r, c.g, c.b, c.a}, true);
  return 1;
}

int LuaCallThreeFromColorThunk(lua_State* L) {
  auto fn = reinterpret_cast<ThreeFromColor>(lua_touserdata(L, lua_upvalueindex(1)));
  const TColorRGBA c{ChannelFloat(L, 1, 1, "r"), ChannelFloat(L, 1, 2, "g"), ChannelFloat(L, 1, 3, "b"),
                     ChannelFloat(L, 1, 4, "a")};
  const TColorTriple t = fn(c);
  // The order x, y, z here must match kNames; for HSL it means hue, saturation, lightness.
  const double values[] = {t.x, t.y, t.z};
  static const char* const kNames[] = {"x", "y", "z"};
  LuaPushNumberTable(L, 3, values, kNames);
  return 1;
}

int LuaCallHexFromColorThunk(lua_State* L) {
  // Channels are passed on as given, on the 0 to 255 scale, unlike the 0 to 1 channels of the
  // other entries.
  const std::string text = RGBToHex(lua_tonumber(L, 1), lua_tonumber(L, 2), lua_tonumber(L, 3));
  lua_pushstring(L, text.c_str());
  return 1;
}

// Expects the receiving table on top of the stack. With the name and closure pushed it sits at -3,
// and lua_settable pops both, so calls can follow one another. `fn` may be null for a thunk that
// never reads its upvalue.
void AddClosure(lua_State* L, const char* name, lua_CFunction thunk, void* fn) {
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, fn);
  lua_pushcclosure(L, thunk, 1);
  lua_settable(L, -3);
}

// For the script reference: the table "color", and the constructors of
// colors.lua.
constexpr VLuaDoc kColorDocs[] = {
    {"RGBFromHSL", "(h: number, s: number, l: number, [a: number]) -> colour",
     "The colour of hue, saturation and lightness (each 0 to 1; a hue of 1 is a full turn); alpha "
     "a, "
     "0 when left out."},
    {"RGBFromHSV", "(h: number, s: number, v: number, [a: number]) -> colour",
     "The colour of hue, saturation and value (each 0 to 1); alpha a, 0 when left out."},
    {"HSLFromRGB", "(colour: colour) -> {x, y, z}",
     "Hue, saturation and lightness (x, y, z, each 0 to 1) of a colour table, not of three "
     "numbers."},
    {"HSVFromRGB", "(colour: colour) -> {x, y, z}",
     "Hue, saturation and value (x, y, z, each 0 to 1) of a colour table, not of three numbers."},
    {"RGBToHex", "(r: integer, g: integer, b: integer) -> string",
     "Six upper-case hexadecimal digits of channels from 0 to 255 (\"FF8000\")."},
};

constexpr VLuaDoc kColorConstructorDocs[] = {
    {"FColor", "(r: number, g: number, b: number, [a: number]) -> colour",
     "A colour table of channels from 0 to 1; opaque when a is left out."},
    {"Color", "(r: number, g: number, b: number, [a: number]) -> colour",
     "A colour table of channels from 0 to 255 (kept from 0 to 1); opaque when a is left out."},
};

}  // namespace

int OpenColorPackage(lua_State* L) {
  lua_newtable(L);
  AddClosure(L, "RGBFromHSL", LuaCallColorFromThreeThunk, reinterpret_cast<void*>(&RGBFromHSL));
  AddClosure(L, "RGBFromHSV", LuaCallColorFromThreeThunk, reinterpret_cast<void*>(&RGBFromHSV));
  AddClosure(L, "HSLFromRGB", LuaCallThreeFromColorThunk, reinterpret_cast<void*>(&HSLFromRGB));
  AddClosure(L, "HSVFromRGB", LuaCallThreeFromColorThunk, reinterpret_cast<void*>(&HSVFromRGB));
  AddClosure(L, "RGBToHex", LuaCallHexFromColorThunk, nullptr);
  LuaSetGlobal(L, "color");
  DocumentGlobals(L, "color", kColorDocs);
  // The constructors are documented only after this script has run, as it is what defines them.
  LuaRunEngineText(L, FrameworkCoreScript("scripts/colors.lua"));
  DocumentGlobals(L, "", kColorConstructorDocs);
  return 0;
}
