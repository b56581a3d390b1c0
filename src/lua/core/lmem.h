// Memory layer: every block of a state goes through the state's allocator.
#ifndef LUA_CORE_LMEM_H
#define LUA_CORE_LMEM_H

#include <cstddef>

#include "lua/core/llimits.h"
#include "lua/lua.h"

namespace lua {

#define MEMERRMSG "not enough memory"

// The allocator installed by lua_open: the C library's realloc and free.
void* l_alloc(void* ud, void* block, size_t oldsize, size_t size, int reserved, int kind);

void* luaM_realloc(lua_State* L, void* oldblock, lu_mem oldsize, lu_mem size);

// As luaM_realloc, but never raises: answers NULL (the old block untouched)
// when the allocator refuses. For shrinking that may be skipped.
void* luaM_tryrealloc(lua_State* L, void* oldblock, lu_mem oldsize, lu_mem size);

void* luaM_growaux(lua_State* L, void* block, int* size, int size_elem, int limit, const char* errormsg);

#define luaM_free(L, b, s) lua::luaM_realloc(L, (b), (s), 0)
#define luaM_freelem(L, b) lua::luaM_realloc(L, (b), sizeof(*(b)), 0)
#define luaM_freearray(L, b, n, t) lua::luaM_realloc(L, (b), cast(lua::lu_mem, n) * cast(lua::lu_mem, sizeof(t)), 0)

#define luaM_malloc(L, t) lua::luaM_realloc(L, NULL, 0, (t))
#define luaM_new(L, t) cast(t*, luaM_malloc(L, sizeof(t)))
#define luaM_newvector(L, n, t) cast(t*, luaM_malloc(L, cast(lua::lu_mem, n) * cast(lua::lu_mem, sizeof(t))))

#define luaM_growvector(L, v, nelems, size, t, limit, e) \
    if (((nelems) + 1) > (size)) \
        ((v) = cast(t*, lua::luaM_growaux(L, v, &(size), sizeof(t), limit, e)))

#define luaM_reallocvector(L, v, oldn, n, t) \
    ((v) = cast(t*, lua::luaM_realloc(L, v, cast(lua::lu_mem, oldn) * cast(lua::lu_mem, sizeof(t)), \
                                      cast(lua::lu_mem, n) * cast(lua::lu_mem, sizeof(t)))))

}  // namespace lua

#endif
