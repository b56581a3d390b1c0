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
// An error value that is no text (a table, a userdata: error(t)) never
// carries a place either; `error' keeps beside it the place it was raised
// at (lua_noteerrorvalueplace), so that the host names that line too.
//
// When the value at `idx` is that message (the string as raised, not a
// copy or a text built on it) or that value, answers the chunk id of that
// code (as lua_Debug's short_src) and sets *line (when given) to its
// current line; otherwise NULL.
LUA_API const char* lua_errorplace(lua_State* L, int idx, int* line);

// Keeps, beside the value on top (an error value that is no text, about to
// be raised), the place of the Lua code at `level` of the running calls (as
// lua_getstack counts them) for lua_errorplace. A value that is no object
// (nil, a boolean) or a level that is no Lua code keeps none.
LUA_API void lua_noteerrorvalueplace(lua_State* L, int level);

// Raises the string on top as lua_error does, for a C function whose
// message names no place of its own: the place of the nearest Lua code of
// the running calls is kept beside it, as for the errors the language
// raises itself while a C function runs, so that the host names the line of
// the script that made the call.
LUA_API int lua_placederror(lua_State* L);

#endif
