// Errors of finalizers, an extension of the C API.
#ifndef LUA_LUAFINALIZERS_H
#define LUA_LUAFINALIZERS_H

#include "lua/lua.h"

// A `__gc' function run where no protected call surrounds the collection (one
// the host starts outside every call into Lua), or while the state closes,
// runs in a protected call of its own: its error does not end the process but
// goes, as its message, to the process's reporter (null: standard error), and
// the other finalizers run. While the state closes, the finalizer still running
// some time after the closing began is stopped with an error at its next loop
// or call, so that none keeps the state from closing; each that starts later
// runs as long as a finalizer that releases what it holds needs, and is
// stopped only when it runs longer.
typedef void (*lua_FinalizerErrorReport)(lua_State* L, const char* message);
LUA_API void lua_setfinalizererrorreport(lua_FinalizerErrorReport report);

#endif
