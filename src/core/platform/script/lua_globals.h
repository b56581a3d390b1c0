#pragma once

#include <string_view>

#include "lua/lua.h"

// The engine's own reads and writes of a Lua state's globals: the names the
// engine and the framework publish, keep and look up there (packages,
// declarators such as "MakeScene", "gLastError", "_ALERT", the command loop's
// functions, the values handed to a script). They go past any metatable a
// script sets on its globals: a game's "strict" globals, whose __newindex or
// __index raises for names nobody declared, govern the script's own code.
// Through the metatable, such an error would be raised where no protected
// call of the state runs (ending the game without a word), or caught by a
// protected call of another state, whose stack it then unwinds. A script's
// own reads and writes go through the metatable as ever.

// Pushes the global `name`, read raw (nil when there is none).
void LuaGetGlobal(lua_State* state, std::string_view name);

// Sets the global `name` to the value on top, raw, and pops the value.
void LuaSetGlobal(lua_State* state, std::string_view name);

// Sets the global `name` to a C function, raw.
void LuaSetGlobalFunction(lua_State* state, std::string_view name, lua_CFunction function);
