// The utility globals of the main Lua state: "pcall", "GetString" and
// "StringReplace".
#include <vector>

#include "core/platform/script/lua_globals.h"
#include "framework/core/binding/lua_binding.h"
#include "framework/core/binding/lua_table.h"
#include "framework/core/binding/lua_utilities.h"
#include "framework/core/binding/lua_utility_globals.h"
#include "lua/lauxlib.h"

namespace {

// Runs the function at index 1 with the remaining arguments under LuaScriptPCallHandler. The
// handler goes below the function so that it has a fixed index: pcall(f, a, b) becomes handler, f,
// a, b, so the top is 4 and 4 - 2 leaves two arguments. Afterwards the status takes the bottom
// slot, giving true and the results, or false and the handler's result.
int LuaPCallGlobal(lua_State* L) {
  if (!lua_isfunction(L, 1)) return luaL_error(L, "Invalid parameter to 'pcall'. Expected 'function'");
  lua_pushcfunction(L, LuaScriptPCallHandler);
  lua_insert(L, 1);
  const int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 1);
  lua_remove(L, 1);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

int LuaGetString(lua_State* L) {
  auto* strings = static_cast<IStringTable*>(lua_touserdata(L, lua_upvalueindex(1)));
  const int extra = lua_gettop(L) - 1;
  // Only the label was given, so it is looked up without any filling; a label that is neither text
  // nor number returns no value at all.
  if (extra <= 0) {
    if (lua_type(L, 1) != LUA_TSTRING && lua_type(L, 1) != LUA_TNUMBER) return 0;
    const TString text = strings->GetString(LuaToText(L, 1));
    lua_pushlstring(L, text.CStr(), text.Length());
    return 1;
  }
  std::vector<TString> arguments;
  // Only the second argument is tested: a table there supplies all the fills, and arguments after
  // it are ignored.
  if (lua_istable(L, 2)) {
    // The consecutive entries from 1: a hole ends the argument list.
    lua_pushvalue(L, 2);
    const int count = VLuaTable::FromStack(L)->GetCount();
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(L, 2, i);
      // An entry that is no string still takes its place as an empty text, so later ones keep
      // their numbers: { "a", 5, "c" } gives "a", "", "c".
      arguments.push_back(lua_type(L, -1) == LUA_TSTRING ? LuaToText(L, -1) : TString(""));
      lua_pop(L, 1);
    }
  } else {
    for (int i = 2; i <= extra + 1; ++i) arguments.push_back(LuaToText(L, i));
  }
  const TString text = strings->Expand(LuaToText(L, 1), arguments);
  lua_pushlstring(L, text.CStr(), text.Length());
  return 1;
}

int LuaStringReplace(lua_State* L) {
  const TString text = ReplaceAll(LuaToText(L, 1), LuaToText(L, 2), LuaToText(L, 3));
  lua_pushlstring(L, text.CStr(), text.Length());
  return 1;
}

// For the script reference.
constexpr VLuaDoc kUtilityDocs[] = {
    {"GetString", "(label: string, [arguments: table or ...: string]) -> string",
     "The string table's text for the label, its %1%, %2%, ... filled from the arguments (a table "
     "of texts or the texts themselves); nothing for a label that is not a string. A table's "
     "entries are taken only when they are byte strings: a number (or a wide string) in it fills "
     "its place with nothing (GetString(\"stars\", { name, tostring(score) }) takes the score); "
     "given as arguments themselves, numbers are taken as their text."},
};

constexpr VLuaDoc kReplaceDocs[] = {
    {"StringReplace", "(text: string, from: string, to: string) -> string",
     "The text with every occurrence of from replaced by to."},
};

}  // namespace

// Without a string table GetString stays undefined, while the other two globals are still set.
void RegisterLuaUtilityGlobals(lua_State* L, IStringTable* strings) {
  if (!L) return;
  LuaSetGlobalFunction(L, "pcall", LuaPCallGlobal);
  if (strings) {
    // The string table lives as long as the program's main routine.
    lua_pushlightuserdata(L, strings);
    // The table travels as the closure's first upvalue, where LuaGetString reads it; light
    // userdata is a bare pointer that Lua neither owns nor frees.
    lua_pushcclosure(L, LuaGetString, 1);
    LuaSetGlobal(L, "GetString");
    DocumentGlobals(L, "", kUtilityDocs);
  }
  LuaSetGlobalFunction(L, "StringReplace", LuaStringReplace);
  DocumentGlobals(L, "", kReplaceDocs);
}
