#pragma once

#include "core/platform/text/string.h"
#include "lua/lua.h"

// The Lua table "eventhook": a publish and subscribe service of the main
// state. Handlers are registered by the name of a global function (dotted
// names reach into global tables) under an event name and called by
// DoEventHook with the arguments after the event; tables join named groups
// and DoGroupEvent calls one method of each. Removals asked for while a
// dispatch runs (also in nested dispatches) are applied when the outermost
// one ends. Main thread only.
//
// Registrations are kept per Lua world: a handler registered from a
// coroutine is kept under its world's main state and runs there, so that a
// dispatch never calls into a coroutine that has ended; the hooks of a world
// go when its main state closes.

// Creates the global table "eventhook".
void OpenEventHookTable(lua_State* L);

// Pushes the function that a dotted name ("a.b.c") names, through the
// globals and nested tables; false, with nothing pushed, when there is none.
bool LuaPushDottedFunction(lua_State* L, const TString& name, int depth = 0);
// Calls the named function in `target` with copies of the arguments of the
// running call of `source` from index 2 on; errors are logged.
void LuaCallByName(lua_State* target, const TString& name, lua_State* source);
