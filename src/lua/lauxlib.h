// Auxiliary library: helpers for C functions that talk to the script language
// (argument checks, error raising, buffers, loading, references, metatables).
#ifndef LAUXLIB_H
#define LAUXLIB_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "base/math/clamped_integer.h"
#include "lua/lua.h"

#define LUALIB_API extern

typedef struct luaL_reg {
    const char* name;
    lua_CFunction func;
} luaL_reg;

LUALIB_API void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup);
LUALIB_API int luaL_getmetafield(lua_State* L, int obj, const char* e);
LUALIB_API int luaL_callmeta(lua_State* L, int obj, const char* e);
LUALIB_API int luaL_typerror(lua_State* L, int narg, const char* tname);
LUALIB_API int luaL_argerror(lua_State* L, int numarg, const char* extramsg);
LUALIB_API const char* luaL_checklstring(lua_State* L, int numArg, size_t* l);
LUALIB_API const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l);
LUALIB_API const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* l);
LUALIB_API const lua_WChar* luaL_optlwstring(lua_State* L, int numArg, const lua_WChar* def, size_t* l);
LUALIB_API lua_Number luaL_checknumber(lua_State* L, int numArg);
LUALIB_API lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def);

LUALIB_API void luaL_checkstack(lua_State* L, int sz, const char* msg);
LUALIB_API void luaL_checktype(lua_State* L, int narg, int t);
LUALIB_API void luaL_checkany(lua_State* L, int narg);

LUALIB_API int luaL_newmetatable(lua_State* L, const char* tname);
LUALIB_API void luaL_getmetatable(lua_State* L, const char* tname);
LUALIB_API void* luaL_checkudata(lua_State* L, int ud, const char* tname);

LUALIB_API void luaL_where(lua_State* L, int lvl);
LUALIB_API int luaL_error(lua_State* L, const char* fmt, ...);

LUALIB_API int luaL_findstring(const char* st, const char* const lst[]);

LUALIB_API int luaL_ref(lua_State* L, int t);
LUALIB_API void luaL_unref(lua_State* L, int t, int ref);

LUALIB_API int luaL_getn(lua_State* L, int t);
LUALIB_API void luaL_setn(lua_State* L, int t, int n);

LUALIB_API int luaL_loadfile(lua_State* L, const char* filename);
LUALIB_API int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name);

// Where luaL_loadfile gets its files from. The default reads through the C
// library's streams; the engine plugs its own file layer in with
// luaL_setfileopener. Modes: 0 read binary, 1 read text.
typedef struct luaL_FileOps {
    void* (*open)(void* ctx, const char* name, int mode);  // null when the file cannot be opened
    int (*getchar)(void* ctx, void* file);                 // next byte, or -1 at the end
    void (*stepback)(void* ctx, void* file);               // undo the last getchar
    size_t (*read)(void* ctx, void* file, void* buf, size_t n);
    int (*eof)(void* ctx, void* file);
    int (*failed)(void* ctx, void* file);
    void (*close)(void* ctx, void* file);
    void* ctx;
} luaL_FileOps;

// Installs the file layer used by luaL_loadfile for every state; null restores
// the C library default. Answers the previous one (null for the default).
LUALIB_API const luaL_FileOps* luaL_setfileopener(const luaL_FileOps* ops);

// Generic argument checks.
#define luaL_argcheck(L, cond, numarg, extramsg) \
    if (!(cond)) luaL_argerror(L, numarg, extramsg)
#define luaL_checkstring(L, n) (luaL_checklstring(L, (n), NULL))
#define luaL_optstring(L, n, d) (luaL_optlstring(L, (n), (d), NULL))
#define luaL_checkwstring(L, n) (luaL_checklwstring(L, (n), NULL))
#define luaL_optwstring(L, n, d) (luaL_optlwstring(L, (n), (d), NULL))
// Integer arguments are truncated and held to the type's range: a plain cast
// of a number that does not fit (1e10, 1/0) is undefined behaviour.
#define luaL_checkint(L, n) (ClampedInteger<int>(luaL_checknumber(L, n)))
#define luaL_checklong(L, n) (ClampedInteger<long>(luaL_checknumber(L, n)))
#define luaL_optint(L, n, d) (ClampedInteger<int>(luaL_optnumber(L, n, (lua_Number)(d))))
#define luaL_optlong(L, n, d) (ClampedInteger<long>(luaL_optnumber(L, n, (lua_Number)(d))))

// Buffers: text built piece by piece. A byte buffer collects chars, a wide
// buffer (luaL_wbuffinit) collects 16-bit characters in the same area.
#define LUAL_BUFFERSIZE 512

typedef struct luaL_Buffer {
    char* p;   // next free position in buffer
    int lvl;   // number of pieces on the stack
    int wide;  // 1 for a wide buffer
    lua_State* L;
    alignas(lua_WChar) char buffer[LUAL_BUFFERSIZE];
} luaL_Buffer;

#define luaL_putchar(B, c) \
    ((void)((B)->p < ((B)->buffer + LUAL_BUFFERSIZE) || luaL_prepbuffer(B)), (*(B)->p++ = (char)(c)))

#define luaL_addsize(B, n) ((B)->p += (n))

LUALIB_API void luaL_buffinit(lua_State* L, luaL_Buffer* B);
LUALIB_API void luaL_wbuffinit(lua_State* L, luaL_Buffer* B);
LUALIB_API char* luaL_prepbuffer(luaL_Buffer* B);
LUALIB_API void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l);
LUALIB_API void luaL_addstring(luaL_Buffer* B, const char* s);
LUALIB_API void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* s, size_t l);
LUALIB_API void luaL_addvalue(luaL_Buffer* B);
LUALIB_API void luaL_pushresult(luaL_Buffer* B);

// Load and run, reporting failures through the global "_ALERT" (or standard
// error); the error message is popped, the status answered.
LUALIB_API int lua_dofile(lua_State* L, const char* filename);
LUALIB_API int lua_dostring(lua_State* L, const char* str);
LUALIB_API int lua_dobuffer(lua_State* L, const char* buff, size_t sz, const char* n);

// Compatibility names.
#define luaL_check_lstr luaL_checklstring
#define luaL_opt_lstr luaL_optlstring
#define luaL_check_number luaL_checknumber
#define luaL_opt_number luaL_optnumber
#define luaL_arg_check luaL_argcheck
#define luaL_check_string luaL_checkstring
#define luaL_opt_string luaL_optstring
#define luaL_check_int luaL_checkint
#define luaL_check_long luaL_checklong
#define luaL_opt_int luaL_optint
#define luaL_opt_long luaL_optlong

#endif
