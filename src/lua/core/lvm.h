// The interpreter of compiled functions.
#ifndef LUA_CORE_LVM_H
#define LUA_CORE_LVM_H

#include "lua/core/ldo.h"
#include "lua/core/lobject.h"
#include "lua/core/ltm.h"

namespace lua {

#define tostring(L, o) ((ttype(o) == LUA_TSTRING) || (lua::luaV_tostring(L, o)))

#define tonumber(o, n) (ttype(o) == LUA_TNUMBER || (((o) = lua::luaV_tonumber(o, n)) != NULL))

#define equalobj(L, o1, o2) (ttype(o1) == ttype(o2) && lua::luaV_equalval(L, o1, o2))

int luaV_lessthan(lua_State* L, const TObject* l, const TObject* r);
int luaV_lessequal(lua_State* L, const TObject* l, const TObject* r);
int luaV_equalval(lua_State* L, const TObject* t1, const TObject* t2);
const TObject* luaV_tonumber(const TObject* obj, TObject* n);
int luaV_tostring(lua_State* L, StkId obj);
int luaV_towstring(lua_State* L, StkId obj);
// val = t[key], with tag methods; val is a stack slot.
void luaV_gettable(lua_State* L, const TObject* t, TObject* key, StkId val);
// t[key] = val, with tag methods.
void luaV_settable(lua_State* L, const TObject* t, TObject* key, const TObject* val);
StkId luaV_execute(lua_State* L);
// Chooses the variants of instructions for their operand kinds in p and in the
// functions nested in it (see lopcodes.h); done once, as p is loaded.
void luaV_specialise(Proto* p);
void luaV_concat(lua_State* L, int total, int last);

}  // namespace lua

#endif
