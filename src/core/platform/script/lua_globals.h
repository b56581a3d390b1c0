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
// own reads and writes go through the metatable as ever. Where the globals
// pass a name they lack on to another table (a proxy: a table as "__index"
// or "__newindex" in their metatable), the engine follows, as a plain read
// or assignment would, so that it keeps its globals where the script's own
// code finds them; it never calls a function of the metatable.

// Pushes the global `name`, read raw (nil when there is none).
void LuaGetGlobal(lua_State* state, std::string_view name);

// Sets the global `name` to the value on top, raw, and pops the value.
void LuaSetGlobal(lua_State* state, std::string_view name);

// Sets the global `name` to a C function, raw.
void LuaSetGlobalFunction(lua_State* state, std::string_view name, lua_CFunction function);

// What a look-up does when the globals' metatable raises an error for the
// name: says it (once for each different fault, in words, named where the
// error was raised), or passes over it in silence, for a name the engine
// reads where nil is its usual value.
enum class LuaLookUpFault { kSay, kSilent };

// Pushes the global `name` as a script reads it, for a name the game gives
// the engine (its command loop's functions, a layer's start function, a
// node's play function, an event hook's handler, a global another script
// asks for by name): read raw first; where that finds nothing, the ordinary
// way, through the globals' metatable ("__index"), inside a protected call,
// so that a game may give the name through its metatable. An error raised
// there (a guard that refuses the name, a yield, a loop the script watchdog
// stops) reads as nil, as the raw read would have. A game whose globals have
// no "__index" is read raw alone. Answers whether a value came through the
// metatable: one the game keeps there, where the engine then changes it too
// (LuaAssignGlobal).
bool LuaLookUpGlobal(lua_State* state, std::string_view name,
                     LuaLookUpFault fault = LuaLookUpFault::kSay);

// Sets the global `name` to the value on top, as a script sets it (through
// "__newindex"), inside a protected call, and pops the value: for a value
// the game keeps through its globals' metatable. An error raised there is
// said as a look-up's is; the global is then left as it was.
void LuaAssignGlobal(lua_State* state, std::string_view name);

// The engine's own Lua: the libraries it carries (the .lua files it embeds)
// and the text it writes itself (declarators, window constructors). Such a
// chunk, and every function it defines, reads and writes the globals raw,
// as the engine's C++ does: its environment is a table of the state's own
// (one a Lua world, kept in the registry) whose "__index" and "__newindex"
// go to the calling thread's globals raw. So the globals the engine defines
// in Lua (FColor, ValueGroup, Window2D, the window and particle libraries'
// functions and the values they keep) are defined and kept past a guard the
// game set before they ran, and the engine's Lua never meets the guard when
// it looks at a name of its own that is unset. Its reads of names the game
// gives go through the globals as the game's own (`_G[name]`).

// Compiles an engine chunk, as luaL_loadbuffer does, and gives the compiled
// function the engine's environment. Answers luaL_loadbuffer's status; on
// success the function is on top, else the error message.
int LuaLoadEngineChunk(lua_State* state, std::string_view text, const char* chunkName);

// Compiles and runs an engine chunk, as lua_dobuffer does: no results are
// kept, and an error (the stack left as found) is handed to the state's
// "_ALERT" (read raw, called protected) or else written to the log. Answers
// the status.
int LuaRunEngineChunk(lua_State* state, std::string_view text, const char* chunkName);
