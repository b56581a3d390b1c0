// Global state and threads: creation and closing of states and threads.
#include "lua/core/lstate.h"

#include <memory>
#include <new>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lfunc.h"
#include "lua/core/lgc.h"
#include "lua/core/lmem.h"
#include "lua/core/lsmallblocks.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"

namespace lua {

static void stack_init(lua_State* L1, lua_State* L) {
    L1->stack = luaM_newvector(L, BASIC_STACK_SIZE + EXTRA_STACK, TObject);
    L1->stacksize = BASIC_STACK_SIZE + EXTRA_STACK;
    try {
        L1->base_ci = luaM_newvector(L, BASIC_CI_SIZE, CallInfo);
    } catch (...) {
        luaM_freearray(L, L1->stack, L1->stacksize, TObject);
        L1->stack = NULL;
        L1->stacksize = 0;
        throw;
    }
    for (int i = 0; i < L1->stacksize; i++) setnilvalue(L1->stack + i);
    L1->top = L1->stack;
    L1->openupvaltop = L1->stack;
    L1->stack_last = L1->stack + (L1->stacksize - EXTRA_STACK) - 1;
    L1->ci = L1->base_ci;
    L1->ci->state = CI_C;  // not a Lua function
    L1->ci->func = NULL;
    setnilvalue(L1->top++);  // `function' entry for this `ci'
    L1->base = L1->ci->base = L1->top;
    L1->ci->top = L1->top + LUA_MINSTACK;
    L1->size_ci = BASIC_CI_SIZE;
    L1->end_ci = L1->base_ci + L1->size_ci;
}

static void freestack(lua_State* L, lua_State* L1) {
    luaM_freearray(L, L1->base_ci, L1->size_ci, CallInfo);
    luaM_freearray(L, L1->stack, L1->stacksize, TObject);
}

static void preinit_state(lua_State* L) {
    L->next = NULL;
    L->tt = LUA_TTHREAD;
    L->marked = 0;
    L->top = L->base = NULL;
    L->l_G = NULL;
    L->stack = NULL;
    L->stack_last = NULL;
    L->stacksize = 0;
    L->hook = NULL;
    L->hookmask = L->hookinit = 0;
    L->basehookcount = 0;
    L->allowhook = 1;
    L->inerrorhandler = 0;
    resethookcount(L);
    L->openupval = NULL;
    L->openupvaltop = NULL;
    L->gclist = NULL;
    L->size_ci = 0;
    L->nCcalls = 0;
    L->base_ci = L->ci = L->end_ci = NULL;
    L->errfunc = 0;
    L->interruptedcall = -1;
    L->finalizercaller = -1;
    L->allocflag = 0;
    setnilvalue(gt(L));
}

// Opens the parts of a new state that need allocation; runs protected.
static void f_luaopen(lua_State* L, void* ud) {
    (void)ud;
    global_State* g = G(L);
    stack_init(L, L);  // init stack
    // the default metatable: an empty table that is its own metatable
    Table* dm = luaH_new(L, 0, 0);
    dm->metatable = dm;
    sethvalue(defaultmeta(L), dm);
    // one metatable per value type (nil has none)
    for (int tag = 1; tag < NUM_TYPE_SLOTS; tag++) {
        Table* mt = luaH_new(L, 0, 0);
        mt->metatable = dm;
        sethvalue(&g->mt[tag], mt);
    }
    sethvalue(gt(L), luaH_new(L, 0, 4));  // table of globals
    sethvalue(registry(L), luaH_new(L, 4, 4));  // registry
    luaS_resize(L, MINSTRTABSIZE);  // initial size of string table
    luaT_init(L);
    if (g->compiler != NULL) g->compiler->open(L);
    luaS_fix(luaS_newliteral(L, MEMERRMSG));
    // Messages made where no memory error may be raised any more.
    luaS_fix(luaS_newliteral(L, "error in error handling"));
    luaS_fix(luaS_newliteral(L, "cannot resume dead coroutine"));
    luaS_fix(luaS_newliteral(L, "cannot resume non-suspended coroutine"));
    luaS_fix(luaS_newliteral(L, "C stack overflow"));
    g->GCthreshold = 4 * g->nblocks;
}

static void close_state(lua_State* L) {
    global_State* g = G(L);
    luaG_leaveinterrupts(g);
    luaF_close(L, L->stack);  // close all upvalues for this thread
    luaC_sweep(L, 1);  // collect all elements
    lua_assert(g->rootgc == NULL);
    lua_assert(g->rootudata == NULL);
    if (g->strt.hash != NULL) luaS_freeall(L);
    luaZ_freebuffer(L, &g->buff);
    freestack(L, L);
    lua_Allocator frealloc = g->frealloc;
    void* ud = g->ud;
    frealloc(ud, g, sizeof(global_State), 0, 0, 0);
    frealloc(ud, L, sizeof(lua_State), 0, 0, 0);
}

lua_State* luaE_newthread(lua_State* L) {
    lua_State* L1 = cast(lua_State*, luaM_malloc(L, sizeof(lua_State)));
    preinit_state(L1);
    L1->l_G = L->l_G;
    try {
        stack_init(L1, L);  // init stack
    } catch (...) {
        luaM_free(L, L1, sizeof(lua_State));
        throw;
    }
    setobj2n(gt(L1), gt(L));  // share table of globals
    luaC_link(L, valtogco(L1), LUA_TTHREAD);
    return L1;
}

void luaE_freethread(lua_State* L, lua_State* L1) {
    luaF_close(L1, L1->stack);  // close all upvalues for this thread
    lua_assert(L1->openupval == NULL);
    freestack(L, L1);
    luaM_free(L, L1, sizeof(lua_State));
}

}  // namespace lua

using namespace lua;

lua_State* lua::luaE_newstate(lua_Allocator f, void* ud, const CompilerOps* compiler) {
    lua_State* L = static_cast<lua_State*>(f(ud, NULL, 0, sizeof(lua_State), 0, 0));
    if (L == NULL) return NULL;
    preinit_state(L);
    global_State* g = static_cast<global_State*>(f(ud, NULL, 0, sizeof(global_State), 0, 0));
    if (g == NULL) {
        f(ud, L, sizeof(lua_State), 0, 0, 0);
        return NULL;
    }
    L->l_G = g;
    g->strt.size = 0;
    g->strt.nuse = 0;
    g->strt.hash = NULL;
    g->frealloc = f;
    g->ud = ud;
    g->rootgc = NULL;
    g->rootudata = NULL;
    g->tmudata = NULL;
    luaZ_initbuffer(L, &g->buff);
    g->GCthreshold = 0;  // mark it as unfinished state
    g->nblocks = sizeof(lua_State) + sizeof(global_State);
    g->panic = NULL;
    new (&g->interruptrequest) std::atomic<int>(0);
    g->interrupthandler = NULL;
    g->finalizing = 0;
    g->closing = 0;
    g->closestart = 0;
    g->closechecks = 0;
    g->closeexpired = 0;
    g->finalizerchecks = 0;
    g->closeskipped = 0;
    g->closeskippedsource[0] = '\0';
    g->closeskippedline = 0;
    g->placelesserror = NULL;
    g->placelesssource[0] = '\0';
    g->placelessline = 0;
    setnilvalue(registry(L));
    setnilvalue(defaultmeta(L));
    g->mainthread = L;
    setnilvalue(gkey(g->dummynode));
    setnilvalue(gval(g->dummynode));
    g->dummynode->next = NULL;
    for (int i = 0; i < TM_N; i++) g->tmname[i] = NULL;
    for (int i = 0; i < NUM_TYPE_SLOTS; i++) setnilvalue(&g->mt[i]);
    g->nprotected = 0;
    g->cachestamp = 1;  // above the stamp of a fresh cache entry
    g->compiler = compiler;
    g->ownallocator = NULL;
    if (luaD_rawrunprotected(L, f_luaopen, NULL) != 0) {
        // memory allocation error: free partial state
        close_state(L);
        L = NULL;
    } else {
        luaG_joininterrupts(g);
    }
    return L;
}

static void callallgcTM(lua_State* L, void* ud) {
    (void)ud;
    // A finalizer may make objects with finalizers of their own (the engine
    // binds its methods to userdata that free what they hold): those run
    // too, round after round, until a round makes none, so that closing
    // leaves nothing of theirs behind. Once the finalizers' time is over,
    // those of objects made while the state closes are no longer run
    // (luaC_callGCTM), so that finalizers that multiply cannot keep it
    // from closing: the round after makes none.
    for (;;) {
        luaC_callGCTM(L);  // call GC metamethods for all udata
        luaC_separateudata(L);
        if (G(L)->tmudata == NULL) break;
    }
}

int lua_isrunning(lua_State* L) { return G(L)->nprotected > 0; }

void lua_close(lua_State* L) {
    L = G(L)->mainthread;  // only the main thread can be closed
    luaF_close(L, L->stack);  // close all upvalues for this thread
    luaC_separateudataforclose(L);  // separate udata that have GC metamethods
    L->errfunc = 0;  // no error function during GC metamethods
    // Finalizers that never end cannot keep the state from closing: from now
    // on they take interrupt requests, which stop them once their time is
    // over (luaG_interrupt).
    global_State* g = G(L);
    g->closing = 1;
    g->closestart = luaG_steadynanoseconds();
    g->closechecks = 0;
    g->closeexpired = 0;
    g->finalizerchecks = 0;
    lua_interrupt(L);
    do {  // repeat until no more errors
        L->ci = L->base_ci;
        L->base = L->top = L->ci->base;
        L->nCcalls = 0;
    } while (luaD_rawrunprotected(L, callallgcTM, NULL) != 0);
    lua_assert(G(L)->tmudata == NULL);
    luaC_reportskippedfinalizers(L);
    std::unique_ptr<SmallBlockAllocator> allocator(G(L)->ownallocator);  // outlives the state's blocks
    close_state(L);
}
