// Stop-the-world mark-and-sweep collector.
#ifndef LUA_CORE_LGC_H
#define LUA_CORE_LGC_H

#include "lua/core/lobject.h"

namespace lua {

#define luaC_checkGC(L) { lua_assert(!(L->ci->state & CI_CALLING)); \
    if (G(L)->nblocks >= G(L)->GCthreshold) lua::luaC_collectgarbage(L); }

void luaC_separateudata(lua_State* L);
// As a state begins to close: separates every userdata whose finalizer has
// not run, noting them as there from the start, whose finalizers run even
// once the finalizers' time is over (those of objects made while the state
// closes do not, see luaC_callGCTM).
void luaC_separateudataforclose(lua_State* L);
void luaC_callGCTM(lua_State* L);
// Says once, through the finalizers' reporter, how many finalizers the
// closing did not run and why (nothing when it ran them all).
void luaC_reportskippedfinalizers(lua_State* L);
void luaC_sweep(lua_State* L, int all);
void luaC_collectgarbage(lua_State* L);
void luaC_link(lua_State* L, GCObject* o, lu_byte tt);

}  // namespace lua

#endif
