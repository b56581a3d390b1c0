// Stack and call-info management, calls, errors, coroutines and protected loading.
#ifndef LUA_CORE_LDO_H
#define LUA_CORE_LDO_H

#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lzio.h"

namespace lua {

// Macro to control inclusion of some hard tests on stack reallocation.
#define condhardstacktests(x) ((void)0)

#define luaD_checkstack(L, n) \
    { \
        if ((char*)(L)->stack_last - (char*)(L)->top <= (n) * (int)sizeof(lua::TObject)) lua::luaD_growstack(L, n); \
    }

#define incr_top(L) \
    { \
        luaD_checkstack(L, 1); \
        L->top++; \
    }

#define savestack(L, p) ((char*)(p) - (char*)L->stack)
#define restorestack(L, n) ((lua::TObject*)((char*)L->stack + (n)))

#define saveci(L, p) ((char*)(p) - (char*)L->base_ci)
#define restoreci(L, n) ((lua::CallInfo*)((char*)L->base_ci + (n)))

// Type of protected functions, to be run by `runprotected'.
typedef void (*Pfunc)(lua_State* L, void* ud);

void luaD_resetprotection(lua_State* L);
int luaD_protectedparser(lua_State* L, ZIO* z, int bin);
void luaD_callhook(lua_State* L, int event, int line);
StkId luaD_precall(lua_State* L, StkId func);
void luaD_call(lua_State* L, StkId func, int nResults);
int luaD_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t oldtop, ptrdiff_t ef);
void luaD_poscall(lua_State* L, int wanted, StkId firstResult);
void luaD_reallocCI(lua_State* L, int newsize);
void luaD_reallocstack(lua_State* L, int newsize);
void luaD_growstack(lua_State* L, int n);
// Shrinking used by the collector; they never raise and do nothing when the
// allocator refuses.
void luaD_shrinkstack(lua_State* L, int newsize);
void luaD_shrinkCI(lua_State* L, int newsize);

[[noreturn]] void luaD_throw(lua_State* L, int errcode);
int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud);

}  // namespace lua

#endif
