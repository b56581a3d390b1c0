// Memory layer: blocks are obtained from the state's allocator; failures raise
// the memory error in the running thread.
#include "lua/core/lmem.h"

#include <cstdlib>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"

namespace lua {

// Minimum size for vectors that grow through luaM_growaux.
#define MINSIZEARRAY 4

void* l_alloc(void* ud, void* block, size_t oldsize, size_t size, int reserved, int kind) {
    (void)ud;
    (void)oldsize;
    (void)reserved;
    (void)kind;
    if (size == 0) {
        free(block);
        return NULL;
    }
    return realloc(block, size);
}

void* luaM_growaux(lua_State* L, void* block, int* size, int size_elems, int limit, const char* errormsg) {
    void* newblock;
    int newsize = (*size) * 2;
    if (newsize < MINSIZEARRAY) {
        newsize = MINSIZEARRAY;  // minimum size
    } else if (*size >= limit / 2) {  // cannot double it?
        if (*size < limit - MINSIZEARRAY) {  // try something smaller...
            newsize = limit;  // still have at least MINSIZEARRAY free places
        } else {
            luaG_runerror(L, errormsg);
        }
    }
    newblock = luaM_realloc(L, block, cast(lu_mem, *size) * cast(lu_mem, size_elems),
                            cast(lu_mem, newsize) * cast(lu_mem, size_elems));
    *size = newsize;  // update only when everything else is OK
    return newblock;
}

// Generic allocation routine.
void* luaM_realloc(lua_State* L, void* block, lu_mem oldsize, lu_mem size) {
    lua_assert((oldsize == 0) == (block == NULL));
    global_State* g = G(L);
    if (size == 0) {
        if (block != NULL) {
            g->frealloc(g->ud, block, oldsize, 0, 0, L->allocflag);
            block = NULL;
        } else {
            return NULL;  // that's all
        }
    } else if (size >= MAX_SIZET) {
        luaG_runerror(L, "memory allocation error: block too big");
    } else {
        block = g->frealloc(g->ud, block, oldsize, size, 0, L->allocflag);
        if (block == NULL) {
            luaD_throw(L, LUA_ERRMEM);
        }
    }
    g->nblocks -= oldsize;
    g->nblocks += size;
    return block;
}

void* luaM_tryrealloc(lua_State* L, void* block, lu_mem oldsize, lu_mem size) {
    global_State* g = G(L);
    if (size == 0 || size >= MAX_SIZET) return NULL;
    void* newblock = g->frealloc(g->ud, block, oldsize, size, 0, L->allocflag);
    if (newblock == NULL) return NULL;
    g->nblocks -= oldsize;
    g->nblocks += size;
    return newblock;
}

}  // namespace lua
