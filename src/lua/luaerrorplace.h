// Where an error raised without a place happened, an extension of the C API.
#ifndef LUA_LUAERRORPLACE_H
#define LUA_LUAERRORPLACE_H

#include "lua/lua.h"

// The language puts the file and line of the running function before an
// error it raises itself only when that function is a Lua function: raised
// while a C function runs (a call nested too deeply from C, a yield a C
// call or a metamethod cannot let through), the message has no place. The
// state keeps, beside the last such message, the place of the nearest Lua
// code of the raising thread's running calls, so that a host reporting the
// error can name the script's file and line while the message stays as the
// language gives it.
//
// When the value at `idx` is that message (the string as raised, not a
// copy or a text built on it), answers the chunk id of that code (as
// lua_Debug's short_src) and sets *line (when given) to its current line;
// otherwise NULL.
LUA_API const char* lua_errorplace(lua_State* L, int idx, int* line);

// Raises the string on top as lua_error does, for a C function whose
// message names no place of its own: the place of the nearest Lua code of
// the running calls is kept beside it, as for the errors the language
// raises itself while a C function runs, so that the host names the line of
// the script that made the call.
LUA_API int lua_placederror(lua_State* L);

#endif
