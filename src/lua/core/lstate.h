// The global state shared by all threads of a state, and the thread itself.
#ifndef LUA_CORE_LSTATE_H
#define LUA_CORE_LSTATE_H

#include <atomic>
#include <cstdint>

#include "lua/core/lobject.h"
#include "lua/core/ltm.h"
#include "lua/core/lzio.h"
#include "lua/lua.h"
#include "lua/luainterrupt.h"

namespace lua {

// Extra stack space to handle tag-method calls and some other extras.
#define EXTRA_STACK 5

#define BASIC_CI_SIZE 8

#define BASIC_STACK_SIZE (2 * LUA_MINSTACK)

// One list of the string table. Beside the list it keeps a filter: one bit
// for each string on it, chosen by the high bits of the string's hash. A
// string that is not in the table is mostly told so by the filter alone,
// without a visit to the strings of the list, which lie anywhere in memory.
struct StringBucket {
    GCObject* head;
    uint32_t filter;
};

// The filter bit of a hash (the high bits: the low ones choose the bucket).
inline uint32_t stringFilterBit(lu_hash h) { return 1u << (h >> 27); }

struct stringtable {
    StringBucket* hash;
    ls_nstr nuse;  // number of elements
    int size;
};

// Information about a call.
struct CallInfo {
    StkId base;  // base for called function
    StkId top;  // top for this function
    // The function being run. It is kept here as well as in its stack slot
    // (base - 1): code may overwrite that slot while the function runs.
    union Closure* func;
    int state;  // bit fields; see below
    // Lua functions: the number of tail calls lost under this entry (beside
    // `state', so that a call sets both with one store).
    int tailcalls;
    union {
        struct {  // for Lua functions
            const Instruction* savedpc;
        } l;
        struct {  // for C functions
            int dummy;  // just to avoid an empty struct
        } c;
    } u;
};

// Bit fields for `CallInfo.state'.
#define CI_C (1 << 0)  // 1 if function is a C function
// 1 if (Lua) function has an active `luaV_execute' running it
#define CI_HASFRAME (1 << 1)
// 1 if Lua function is calling another Lua function (and therefore its `pc'
// is being used by the other, and therefore CI_SAVEDPC is 1 too)
#define CI_CALLING (1 << 2)
#define CI_SAVEDPC (1 << 3)  // 1 if `savedpc' is updated
#define CI_YIELD (1 << 4)  // 1 if thread is suspended
// Set with CI_CALLING: the call in progress wants exactly one result.
#define CI_CALLONE (1 << 5)

#define ci_func(ci) ((ci)->func)

// The compiler as the core sees it. The core never calls the compiler by name:
// the compiler library sits above the core and hands this table to every state
// it opens (see luaE_newstate), so the dependency points one way only.
struct CompilerOps {
    // Prepares a new state for compiling (interns the reserved words); runs
    // protected while the state opens, and may raise a memory error.
    void (*open)(::lua_State* L);
    // Compiles the text chunk read from `z' into a prototype (`buff' is the
    // token buffer); raises errors like any other protected function.
    Proto* (*parse)(::lua_State* L, ZIO* z, Mbuffer* buff);
};

class SmallBlockAllocator;

// `global state', shared by all threads of this state.
struct global_State {
    stringtable strt;  // hash table for strings
    lua_Allocator frealloc;  // the allocator
    void* ud;  // the allocator's user data
    GCObject* rootgc;  // list of (almost) all collectable objects
    GCObject* rootudata;  // (separated) list of all userdata
    GCObject* tmudata;  // list of userdata to be GC
    Mbuffer buff;  // temporary buffer for string concatenation
    lu_mem GCthreshold;
    lu_mem nblocks;  // number of `bytes' currently allocated
    lua_CFunction panic;  // to be called in unprotected errors
    TObject _registry;
    TObject _defaultmeta;
    ::lua_State* mainthread;
    Node dummynode[1];  // common node array for all empty tables
    TString* tmname[TM_N];  // array with tag-method names
    TObject mt[NUM_TYPE_SLOTS];  // per-type metatables, indexed by type tag
    int nprotected;  // active recovery points of all threads
    lu_mem cachestamp;  // the stamp of valid look-up caches (see IndexCache)
    const CompilerOps* compiler;  // null: the state loads precompiled chunks only

    SmallBlockAllocator* ownallocator;  // the allocator made by lua_open (else null)
    // Set by lua_interrupt (from any thread); taken at the next backward jump
    // or call (see luaG_pendinginterrupts).
    std::atomic<int> interruptrequest;
    lua_Interrupt interrupthandler;
    // How many finalizers run now (each where a protected call catches its
    // errors, so their calls may take interrupt requests).
    int finalizing;
    // Set while lua_close runs the finalizers, from when (steady clock,
    // nanoseconds), and how many interrupt requests they took since.
    lu_byte closing;
    int64_t closestart;
    unsigned closechecks;
    lu_byte closeexpired;  // the finalizers' time at closing is over
    unsigned finalizerchecks;  // interrupt checks of the running finalizer
    // The finalizers of objects made while the state closed that were not
    // run since the finalizers' time was over, and where the first of them
    // was defined (its chunk id, "" for one in C, and line).
    unsigned closeskipped;
    char closeskippedsource[LUA_IDSIZE];
    int closeskippedline;
    // The last error message raised where no Lua code ran, or the last
    // error value that is no text raised by `error' (compared by address,
    // never read; null once it is collected), and the chunk id and line of
    // the Lua code it comes from (see lua_errorplace).
    const GCObject* placelesserror;
    char placelesssource[LUA_IDSIZE];
    int placelessline;
};

#define G(L) ((L)->l_G)

#define registry(L) (&G(L)->_registry)
#define defaultmeta(L) (&G(L)->_defaultmeta)
#define gt(L) (&(L)->_gt)

}  // namespace lua

// A thread: its value stack, its call infos and its hooks.
struct lua_State {
    CommonHeader;
    lua::StkId top;  // first free slot in the stack
    lua::StkId base;  // base of current function
    lua::global_State* l_G;
    lua::CallInfo* ci;  // call info for current function
    lua::StkId stack_last;  // last free slot in the stack
    lua::StkId stack;  // stack base
    int stacksize;
    lua::CallInfo* end_ci;  // points after end of ci array
    lua::CallInfo* base_ci;  // array of CallInfo's
    unsigned short size_ci;  // size of array `base_ci'
    unsigned short nCcalls;  // number of nested C calls
    lua::lu_byte hookmask;
    lua::lu_byte allowhook;
    lua::lu_byte hookinit;
    lua::lu_byte inerrorhandler;  // an error function runs (calls take no interrupt)
    int basehookcount;
    int hookcount;
    lua_Hook hook;
    lua::TObject _gt;  // table of globals
    lua::GCObject* openupval;  // list of open upvalues in this stack, the highest first
    // The stack slot of the highest open upvalue, or the stack's first slot
    // (below every frame) when none is open: a return closes upvalues only
    // when this is at or above its base.
    lua::StkId openupvaltop;
    lua::GCObject* gclist;
    ptrdiff_t errfunc;  // current error handling function (stack index)
    // While an interrupt handler runs: the stack offset of the function whose
    // call took the request, or -1 when a jump took it.
    ptrdiff_t interruptedcall;
    // While a finalizer is called: the call record it is called from (as an
    // offset from base_ci), or -1. Its own call takes no interrupt (see
    // luaD_precall); the calls and jumps of its body do.
    ptrdiff_t finalizercaller;
    int allocflag;  // allocation kind passed to the allocator
};


namespace lua {

// Union of all collectable objects.
union GCObject {
    GCheader gch;
    union TString ts;
    union Udata u;
    union Closure cl;
    struct Table h;
    struct Proto p;
    struct UpVal uv;
    ::lua_State th;  // thread
};

// Macros to convert a GCObject into a specific value.
#define gcotots(o) (&(o)->ts)
#define gcotou(o) (&(o)->u)
#define gcotocl(o) (&(o)->cl)
#define gcotoh(o) (&(o)->h)
#define gcotop(o) (&(o)->p)
#define gcotouv(o) (&(o)->uv)
#define ngcotouv(o) (&(o)->uv)
#define gcototh(o) (&(o)->th)

// Macro to convert any value into a GCObject.
#define valtogco(v) (reinterpret_cast<lua::GCObject*>(v))

// Records a write to table t: the absence of tag methods it remembered is
// forgotten, and the look-up caches are invalidated when t is on a chain
// that one of them followed.
inline void luaH_written(::lua_State* L, Table* t) {
    t->flags = 0;
    if (t->watched) G(L)->cachestamp++;
}

// Opens a state with the allocator `f' and the compiler `compiler' (which may
// be null); null when memory runs out. lua_newstate and lua_open are this
// function with the compiler of the compiler library.
::lua_State* luaE_newstate(lua_Allocator f, void* ud, const CompilerOps* compiler);
::lua_State* luaE_newthread(::lua_State* L);
void luaE_freethread(::lua_State* L, ::lua_State* L1);

}  // namespace lua

#endif
