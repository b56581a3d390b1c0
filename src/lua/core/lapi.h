// Helpers of the C interface used by other parts of the core.
#ifndef LUA_CORE_LAPI_H
#define LUA_CORE_LAPI_H

#include "lua/core/lobject.h"

namespace lua {

void luaA_pushobject(lua_State* L, const TObject* o);

}  // namespace lua

#endif
