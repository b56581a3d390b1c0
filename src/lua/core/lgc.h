// Stop-the-world mark-and-sweep collector.
#ifndef LUA_CORE_LGC_H
#define LUA_CORE_LGC_H

#include "lua/core/lobject.h"

namespace lua {

#define luaC_checkGC(L) { lua_assert(!(L->ci->state & CI_CALLING)); \
    if (G(L)->nblocks >= G(L)->GCthreshold) lua::luaC_collectgarbage(L); }

void luaC_separateudata(lua_State* L);
void luaC_callGCTM(lua_State* L);
void luaC_sweep(lua_State* L, int all);
void luaC_collectgarbage(lua_State* L);
void luaC_link(lua_State* L, GCObject* o, lu_byte tt);

}  // namespace lua

#endif
