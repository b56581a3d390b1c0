// Openers of the standard libraries of the script language.
#ifndef LUALIB_H
#define LUALIB_H

#include "lua/lua.h"

#ifndef LUALIB_API
#define LUALIB_API extern
#endif

#define LUA_COLIBNAME "coroutine"
LUALIB_API int luaopen_base(lua_State* L);  // also opens the coroutine table
LUALIB_API int luaopen_coroutine(lua_State* L);

#define LUA_TABLIBNAME "table"
LUALIB_API int luaopen_table(lua_State* L);

#define LUA_IOLIBNAME "io"
#define LUA_OSLIBNAME "os"
LUALIB_API int luaopen_io(lua_State* L);  // also opens the os table
LUALIB_API int luaopen_os(lua_State* L);

#define LUA_STRLIBNAME "string"
LUALIB_API int luaopen_string(lua_State* L);  // also opens string.pack / string.unpack
LUALIB_API int luaopen_pack(lua_State* L);

#define LUA_MATHLIBNAME "math"
LUALIB_API int luaopen_math(lua_State* L);

#define LUA_DBLIBNAME "debug"
LUALIB_API int luaopen_debug(lua_State* L);

// Opens every standard library in the given state.
LUALIB_API void luaL_openstdlibs(lua_State* L);

// Compatibility: internal consistency checks of the libraries.
#ifndef lua_assert
#define lua_assert(c) ((void)0)
#endif

#endif
