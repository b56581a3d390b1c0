// The string table: interned byte strings and wide strings, and full userdata.
#ifndef LUA_CORE_LSTRING_H
#define LUA_CORE_LSTRING_H

#include <cstring>

#include "lua/core/lobject.h"
#include "lua/core/lstate.h"

namespace lua {

#define sizestring(l) (cast(lua::lu_mem, sizeof(union lua::TString)) + (cast(lua::lu_mem, l) + 1) * sizeof(char))
#define sizewstring(l) (cast(lua::lu_mem, sizeof(union lua::TString)) + (cast(lua::lu_mem, l) + 1) * sizeof(lua_WChar))

#define sizeudata(l) (cast(lua::lu_mem, sizeof(union lua::Udata)) + (l))

// The longest byte string: its block (the header, the bytes and the ending
// zero) stays below the largest size the allocator is asked for.
constexpr size_t kMaxStringLength = MAX_SIZET - sizeof(union TString) - 2;

#define luaS_new(L, s) (lua::luaS_newlstr(L, s, strlen(s)))
#define luaS_newliteral(L, s) (lua::luaS_newlstr(L, "" s, (sizeof(s) / sizeof(char)) - 1))

#define luaS_fix(s) ((s)->tsv.marked |= (1 << 4))

void luaS_resize(lua_State* L, int newsize);
// Resizes the string table when memory allows; never raises.
void luaS_tryresize(lua_State* L, int newsize);
Udata* luaS_newudata(lua_State* L, size_t s);
void luaS_freeall(lua_State* L);
TString* luaS_newlstr(lua_State* L, const char* str, size_t l);
TString* luaS_newlwstr(lua_State* L, const lua_WChar* str, size_t l);

}  // namespace lua

#endif
