// Prototypes, closures and upvalues.
#ifndef LUA_CORE_LFUNC_H
#define LUA_CORE_LFUNC_H

#include "lua/core/lobject.h"

namespace lua {

#define sizeCclosure(n) (cast(int, sizeof(lua::CClosure)) + cast(int, sizeof(lua::TObject) * ((n) - 1)))
#define sizeLclosure(n) (cast(int, sizeof(lua::LClosure)) + cast(int, sizeof(lua::TObject*) * ((n) - 1)))

Proto* luaF_newproto(lua_State* L);
Closure* luaF_newCclosure(lua_State* L, int nelems);
Closure* luaF_newLclosure(lua_State* L, int nelems, TObject* e);
UpVal* luaF_findupval(lua_State* L, StkId level);
void luaF_close(lua_State* L, StkId level);
// The stack slot of the highest open upvalue (the open list is highest
// first), or the stack's first slot when none is open: what
// L->openupvaltop keeps at hand for the returns.
StkId luaF_highestopen(lua_State* L);
void luaF_freeproto(lua_State* L, Proto* f);
void luaF_freeclosure(lua_State* L, Closure* c);

const char* luaF_getlocalname(const Proto* func, int local_number, int pc);

}  // namespace lua

#endif
