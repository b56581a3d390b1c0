// Stack and call-info management, function calls, errors, coroutines and the
// protected loading of chunks.
//
// Errors unwind the native stack with a private C++ exception that carries
// the status; each protected region (luaD_rawrunprotected) catches it.
#include "lua/core/ldo.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "lua/core/ldebug.h"
#include "lua/core/lfunc.h"
#include "lua/core/lgc.h"
#include "lua/core/lmem.h"
#include "lua/core/lnativestack.h"
#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"
#include "lua/core/lundump.h"
#include "lua/core/lvm.h"
#include "lua/core/lzio.h"

namespace lua {

namespace {

// The exception that carries an error to the innermost recovery point.
struct LuaError {
    int status;
};

}  // namespace

static void seterrorobj(lua_State* L, int errcode, StkId oldtop) {
    switch (errcode) {
        case LUA_ERRMEM:
            setsvalue2s(oldtop, luaS_newliteral(L, MEMERRMSG));
            // What the failed code made is garbage now, perhaps most of the
            // memory there is: the next step that may collect does, rather
            // than once the count has grown to twice its last size.
            G(L)->GCthreshold = 0;
            break;
        case LUA_ERRERR:
            setsvalue2s(oldtop, luaS_newliteral(L, "error in error handling"));
            break;
        case LUA_ERRSYNTAX:
        case LUA_ERRRUN:
            setobjs2s(oldtop, L->top - 1);  // error message on current top
            break;
    }
    L->top = oldtop + 1;
}

void luaD_throw(lua_State* L, int errcode) {
    if (G(L)->nprotected > 0) throw LuaError{errcode};
    if (G(L)->panic) G(L)->panic(L);
    // Memory that runs out in a call the host made outside any protected
    // region is the host's own allocation failure: it reaches the host as
    // one, so that the host ends as it does for want of memory (with words),
    // not by a silent exit.
    if (errcode == LUA_ERRMEM) throw std::bad_alloc();
    exit(EXIT_FAILURE);
}

// The innermost recovery point on the native stack catches the error, whatever
// thread raised it; the count of active ones tells whether there is any.
int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud) {
    global_State* g = G(L);
    int status = 0;
    g->nprotected++;
    try {
        (*f)(L, ud);
    } catch (const LuaError& e) {
        status = e.status;
    } catch (const std::bad_alloc&) {
        status = LUA_ERRMEM;
    }
    g->nprotected--;
    return status;
}

// Calls the C function of the running call. The language's own errors and
// memory running out pass as they are, to the protected call that catches
// them; any other exception of the host's (a bound of its types, such as a
// text too long for its strings) becomes the error of the script that made
// the call, in the exception's words, where it would otherwise pass every
// protected call and end the program.
static int callhostfunction(lua_State* L) {
    try {
        return (*L->ci->func->c.f)(L);
    } catch (const LuaError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The words become the language's message before the exception goes.
        luaG_hosterror(L, e.what());
    }
}

static void restore_stack_limit(lua_State* L) {
    L->stack_last = L->stack + L->stacksize - 1 - EXTRA_STACK;
    if (L->size_ci > LUA_MAXCALLS) {  // there was an overflow?
        int inuse = cast(int, L->ci - L->base_ci);
        if (inuse + 1 < LUA_MAXCALLS) luaD_reallocCI(L, LUA_MAXCALLS);  // can `undo' overflow?
    }
}

// Stack reallocation

static void correctstack(lua_State* L, TObject* oldstack) {
    // Pointers into the old block are moved by their offsets; the old block
    // itself is never read.
    uintptr_t from = reinterpret_cast<uintptr_t>(oldstack);
    uintptr_t to = reinterpret_cast<uintptr_t>(L->stack);
    auto move = [from, to](TObject* p) {
        return reinterpret_cast<TObject*>(reinterpret_cast<uintptr_t>(p) - from + to);
    };
    L->top = move(L->top);
    L->openupvaltop = move(L->openupvaltop);
    for (GCObject* up = L->openupval; up != NULL; up = up->gch.next) gcotouv(up)->v = move(gcotouv(up)->v);
    for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = move(ci->top);
        ci->base = move(ci->base);
    }
    L->base = move(L->base);
}

void luaD_reallocstack(lua_State* L, int newsize) {
    TObject* oldstack = L->stack;
    int oldsize = L->stacksize;
    luaM_reallocvector(L, L->stack, L->stacksize, newsize, TObject);
    for (int i = oldsize; i < newsize; i++) setnilvalue(L->stack + i);
    L->stacksize = newsize;
    L->stack_last = L->stack + newsize - 1 - EXTRA_STACK;
    correctstack(L, oldstack);
}

void luaD_reallocCI(lua_State* L, int newsize) {
    ptrdiff_t inuse = L->ci - L->base_ci;
    luaM_reallocvector(L, L->base_ci, L->size_ci, newsize, CallInfo);
    L->size_ci = cast(unsigned short, newsize);
    L->ci = L->base_ci + inuse;
    L->end_ci = L->base_ci + L->size_ci;
}

void luaD_shrinkstack(lua_State* L, int newsize) {
    TObject* oldstack = L->stack;
    void* block = luaM_tryrealloc(L, L->stack, cast(lu_mem, L->stacksize) * sizeof(TObject),
                                  cast(lu_mem, newsize) * sizeof(TObject));
    if (block == NULL) return;
    L->stack = static_cast<TObject*>(block);
    L->stacksize = newsize;
    L->stack_last = L->stack + newsize - 1 - EXTRA_STACK;
    correctstack(L, oldstack);
}

void luaD_shrinkCI(lua_State* L, int newsize) {
    ptrdiff_t inuse = L->ci - L->base_ci;
    void* block = luaM_tryrealloc(L, L->base_ci, cast(lu_mem, L->size_ci) * sizeof(CallInfo),
                                  cast(lu_mem, newsize) * sizeof(CallInfo));
    if (block == NULL) return;
    L->base_ci = static_cast<CallInfo*>(block);
    L->size_ci = cast(unsigned short, newsize);
    L->ci = L->base_ci + inuse;
    L->end_ci = L->base_ci + L->size_ci;
}

void luaD_growstack(lua_State* L, int n) {
    if (n <= L->stacksize) luaD_reallocstack(L, 2 * L->stacksize);  // double size is enough?
    else luaD_reallocstack(L, L->stacksize + n + EXTRA_STACK);
}

[[gnu::noinline]] static void luaD_growCI(lua_State* L) {
    if (L->size_ci > LUA_MAXCALLS) {  // overflow while handling overflow?
        luaD_throw(L, LUA_ERRERR);
    } else {
        luaD_reallocCI(L, 2 * L->size_ci);
        if (L->size_ci > LUA_MAXCALLS) luaG_runerror(L, "stack overflow");
    }
}

void luaD_callhook(lua_State* L, int event, int line) {
    lua_Hook hook = L->hook;
    if (hook && L->allowhook) {
        ptrdiff_t top = savestack(L, L->top);
        ptrdiff_t ci_top = savestack(L, L->ci->top);
        lua_Debug ar;
        ar.event = event;
        ar.currentline = line;
        if (event == LUA_HOOKTAILRET) ar.i_ci = 0;  // tail call; no debug information about it
        else ar.i_ci = cast(int, L->ci - L->base_ci);
        luaD_checkstack(L, LUA_MINSTACK);  // ensure minimum stack size
        L->ci->top = L->top + LUA_MINSTACK;
        L->allowhook = 0;  // cannot call hooks inside a hook
        (*hook)(L, &ar);
        lua_assert(!L->allowhook);
        L->allowhook = 1;
        L->ci->top = restorestack(L, ci_top);
        L->top = restorestack(L, top);
    }
}

// The rarer parts of a call stay out of line, so that luaD_precall keeps a
// small native frame (nested resumes and calls from C stack it up).
[[gnu::noinline]] static void adjust_varargs(lua_State* L, int nfixargs, StkId base) {
    int i;
    Table* htab;
    TObject nname;
    int actual = cast(int, L->top - base);  // actual number of arguments
    if (actual < nfixargs) {
        luaD_checkstack(L, nfixargs - actual);
        for (; actual < nfixargs; ++actual) setnilvalue(L->top++);
    }
    actual -= nfixargs;  // number of extra arguments
    htab = luaH_new(L, actual, 1);  // create `arg' table
    htab->weakbymeta = 1;           // the function's own table
    for (i = 0; i < actual; i++) {  // put extra arguments into `arg' table
        setobj2n(luaH_setnum(L, htab, i + 1), L->top - actual + i);
    }
    // store counter in field `n'
    setsvalue(&nname, luaS_newliteral(L, "n"));
    setnvalue(luaH_set(L, htab, &nname), cast(lua_Number, actual));
    L->top -= actual;  // remove extra elements from the stack
    sethvalue(L->top, htab);
    incr_top(L);
}

[[gnu::noinline]] static StkId tryfuncTM(lua_State* L, StkId func) {
    const TObject* tm = luaT_gettmbyobj(L, func, TM_CALL);
    StkId p;
    ptrdiff_t funcr = savestack(L, func);
    if (!ttisfunction(tm)) luaG_typeerror(L, func, "call");
    // Open a hole inside the stack at `func'
    for (p = L->top; p > func; p--) setobjs2s(p, p - 1);
    incr_top(L);
    func = restorestack(L, funcr);  // previous call may change stack
    setobj2s(func, tm);  // tag method is the new function to be called
    return func;
}

// Takes a pending interrupt request before a call: the handler runs as part
// of the caller (its errors are the caller's), and may move the stack.
[[gnu::noinline]] static StkId interruptcall(lua_State* L, ptrdiff_t funcr) {
    luaG_interrupt(L, funcr);
    return restorestack(L, funcr);
}

StkId luaD_precall(lua_State* L, StkId func) {
    LClosure* cl;
    ptrdiff_t funcr = savestack(L, func);
    // Code that names its arguments up to a top below the function (possible
    // only in damaged precompiled code) calls with no arguments.
    if (L->top <= func) L->top = func + 1;
    // Every call takes a pending interrupt request, as every backward jump
    // does: code that never ends without a loop (endless tail calls,
    // recursion that fails and is caught again) makes calls. Not so the
    // calls luaG_caninterrupt leaves out: those outside every protected call
    // (the host's own lua_call), of a debug hook, or of an error function;
    // nor the call of a finalizer itself: one in C (the host's, releasing
    // what its object holds) runs whole, and a stopped one would leave its
    // object to be freed unreleased.
    if (luaG_interruptpending(L) && luaG_caninterrupt(L) && L->ci - L->base_ci != L->finalizercaller)
        [[unlikely]] {
        func = interruptcall(L, funcr);
    }
    if (!ttisfunction(func)) func = tryfuncTM(L, func);  // `func' is not a function? check the `function' tag method
    if (L->ci + 1 == L->end_ci) luaD_growCI(L);
    cl = &clvalue(func)->l;
    if (!cl->isC) {  // Lua function? prepare its call
        CallInfo* ci;
        Proto* p = cl->p;
        if (p->is_vararg) {  // varargs?
            adjust_varargs(L, p->numparams, func + 1);
        } else if (L->top > func + 1 + p->numparams) {
            L->top = func + 1 + p->numparams;  // extra arguments are dropped
        }
        luaD_checkstack(L, p->maxstacksize);
        ci = ++L->ci;  // now `enter' new function
        ci->func = clvalue(restorestack(L, funcr));
        L->base = L->ci->base = restorestack(L, funcr) + 1;
        ci->top = L->base + p->maxstacksize;
        ci->u.l.savedpc = p->code;  // starting point
        ci->tailcalls = 0;
        ci->state = CI_SAVEDPC;
        while (L->top < ci->top) setnilvalue(L->top++);
        L->top = ci->top;
        return NULL;
    } else {  // if is a C function, call it
        CallInfo* ci;
        int n;
        luaD_checkstack(L, LUA_MINSTACK);  // ensure minimum stack size
        ci = ++L->ci;  // now `enter' new function
        ci->func = clvalue(restorestack(L, funcr));
        L->base = L->ci->base = restorestack(L, funcr) + 1;
        ci->top = L->top + LUA_MINSTACK;
        ci->state = CI_C;  // a C function
        if (L->hookmask & LUA_MASKCALL) luaD_callhook(L, LUA_HOOKCALL, -1);
        // (the hook's own calls may have moved the array of call records)
        n = callhostfunction(L);       // do the actual call
        if (n < 0) return L->top + 1;  // yielded: a result above the top says so
        return L->top - n;
    }
}

static StkId callrethooks(lua_State* L, StkId firstResult) {
    ptrdiff_t fr = savestack(L, firstResult);  // next call may change stack
    luaD_callhook(L, LUA_HOOKRET, -1);
    if (!(L->ci->state & CI_C)) {  // Lua function?
        while (L->ci->tailcalls--) luaD_callhook(L, LUA_HOOKTAILRET, -1);  // call hook for eventual tail calls
    }
    return restorestack(L, fr);
}

void luaD_poscall(lua_State* L, int wanted, StkId firstResult) {
    StkId res;
    if (L->hookmask & LUA_MASKRET) firstResult = callrethooks(L, firstResult);
    res = L->base - 1;  // res == final position of 1st result
    L->ci--;
    L->base = L->ci->base;  // restore base
    // move results to correct place
    while (wanted != 0 && firstResult < L->top) {
        setobjs2s(res++, firstResult++);
        wanted--;
    }
    while (wanted-- > 0) setnilvalue(res++);
    L->top = res;
}

// Counts one more nested native call of the thread. Too deep a nesting in one
// thread, or a native stack nearly used up by all threads together (resumes
// nest on it), is an error; the error handler gets a little more room, and
// failing there too ends in LUA_ERRERR.
static void enterCcall(lua_State* L) {
    if (++L->nCcalls >= LUA_MAXCCALLS) {
        if (L->nCcalls == LUA_MAXCCALLS) {
            luaG_runerror(L, "C stack overflow");
        } else if (L->nCcalls >= (LUA_MAXCCALLS + (LUA_MAXCCALLS >> 3))) {
            luaD_throw(L, LUA_ERRERR);  // error while handing stack error
        }
    }
    switch (luaD_nativestackroom()) {
        case NativeStackRoom::Ample:
            break;
        case NativeStackRoom::Short:
            luaG_runerror(L, "C stack overflow");
        case NativeStackRoom::Exhausted:
            luaD_throw(L, LUA_ERRERR);
    }
}

// Call a function (C or Lua). The function to be called is at *func. The
// arguments are on the stack, right after the function. When returns, all
// the results are on the stack, starting at the original function position.
void luaD_call(lua_State* L, StkId func, int nResults) {
    StkId firstResult;
    lua_assert(!(L->ci->state & CI_CALLING));
    enterCcall(L);
    firstResult = luaD_precall(L, func);
    if (firstResult == NULL) {  // is a Lua function?
        firstResult = luaV_execute(L);  // call it
        if (firstResult == NULL) {
            luaD_poscall(L, 0, L->top);
            luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
        }
    } else if (firstResult > L->top) {  // a C function yielded
        luaD_poscall(L, 0, L->top);
        luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
    }
    luaD_poscall(L, nResults, firstResult);
    L->nCcalls--;
    luaC_checkGC(L);
}

static void resume(lua_State* L, void* ud) {
    StkId firstResult;
    int nargs = static_cast<int>(reinterpret_cast<intptr_t>(ud));
    CallInfo* ci = L->ci;
    if (ci == L->base_ci) {  // no activation record?
        lua_assert(nargs < L->top - L->base);
        firstResult = luaD_precall(L, L->top - (nargs + 1));  // start coroutine
        if (firstResult != NULL) {  // a C function as the body: it has returned
            luaD_poscall(L, LUA_MULTRET, firstResult);
            return;
        }
    } else {  // inside a yield
        lua_assert(ci->state & CI_YIELD);
        if (ci->state & CI_C) {  // `common' yield?
            // finish interrupted execution of `OP_CALL'
            int nresults;
            lua_assert((ci - 1)->state & CI_SAVEDPC);
            lua_assert(GET_OPCODE(luaP_standard(*((ci - 1)->u.l.savedpc - 1))) == OP_CALL ||
                       GET_OPCODE(*((ci - 1)->u.l.savedpc - 1)) == OP_TAILCALL);
            nresults = GETARG_C(*((ci - 1)->u.l.savedpc - 1)) - 1;
            luaD_poscall(L, nresults, L->top - nargs);  // complete it
            if (nresults >= 0) L->top = L->ci->top;
        } else {  // yielded inside a hook: just continue its execution
            ci->state &= ~CI_YIELD;
        }
    }
    firstResult = luaV_execute(L);
    if (firstResult != NULL) luaD_poscall(L, LUA_MULTRET, firstResult);  // return? finalize this coroutine
}

static int resume_error(lua_State* L, const char* msg) {
    L->top = L->ci->base;
    setsvalue2s(L->top, luaS_new(L, msg));
    incr_top(L);
    return LUA_ERRRUN;
}

// A coroutine that raised an error is dead: its stack is unwound and the
// error object is left on it.
[[gnu::noinline]] static void endInError(lua_State* L, int status, lu_byte old_allowhooks) {
    L->ci = L->base_ci;  // go back to initial level
    L->base = L->ci->base;
    L->nCcalls = 0;
    L->inerrorhandler = 0;
    luaF_close(L, L->base);  // close eventual pending closures
    seterrorobj(L, status, L->base);
    L->allowhook = old_allowhooks;
    restore_stack_limit(L);
}

}  // namespace lua

using namespace lua;

int lua_resume(lua_State* L, int nargs) {
    int status;
    lu_byte old_allowhooks;
    if (L->ci == L->base_ci) {
        if (nargs >= L->top - L->base) return resume_error(L, "cannot resume dead coroutine");
    } else if (!(L->ci->state & CI_YIELD)) {  // not inside a yield?
        return resume_error(L, "cannot resume non-suspended coroutine");
    }
    old_allowhooks = L->allowhook;
    lua_assert(L->errfunc == 0 && L->nCcalls == 0);
    // Each thread counts its own calls: only the native stack bounds how deep
    // coroutines may resume each other.
    if (luaD_nativestackroom() != NativeStackRoom::Ample) return resume_error(L, "C stack overflow");
    // (The count travels in the pointer itself: a local whose address is taken
    // would widen this frame.)
    status = luaD_rawrunprotected(L, resume, reinterpret_cast<void*>(static_cast<intptr_t>(nargs)));
    if (status != 0) endInError(L, status, old_allowhooks);
    return status;
}

int lua_yield(lua_State* L, int nresults) {
    CallInfo* ci = L->ci;
    if (L->nCcalls > 0) luaG_runerror(L, "attempt to yield across metamethod/C-call boundary");
    if (ci->state & CI_C) {  // usual yield
        if ((ci - 1)->state & CI_C) luaG_runerror(L, "cannot yield a C function");
        if (L->top - nresults > L->base) {  // is there garbage in the stack?
            for (int i = 0; i < nresults; i++) setobjs2s(L->base + i, L->top - nresults + i);  // move down results
            L->top = L->base + nresults;
        }
    }  // else it's an yield inside a hook: nothing to do
    ci->state |= CI_YIELD;
    return -1;
}

int lua_ccallroom(lua_State* L) { return L->nCcalls >= LUA_MAXCCALLS ? 0 : LUA_MAXCCALLS - L->nCcalls; }

int lua_canyield(lua_State* L) {
    if (L->nCcalls > 0) return 0;
    CallInfo* ci = L->ci;
    return !((ci->state & CI_C) && ((ci - 1)->state & CI_C));
}

namespace lua {

int luaD_pcall(lua_State* L, Pfunc func, void* u, ptrdiff_t old_top, ptrdiff_t ef) {
    int status;
    unsigned short oldnCcalls = L->nCcalls;
    ptrdiff_t old_ci = saveci(L, L->ci);
    lu_byte old_allowhooks = L->allowhook;
    lu_byte old_inerrorhandler = L->inerrorhandler;
    ptrdiff_t old_errfunc = L->errfunc;
    L->errfunc = ef;
    status = luaD_rawrunprotected(L, func, u);
    if (status != 0) {  // an error occurred?
        L->inerrorhandler = old_inerrorhandler;
        StkId oldtop = restorestack(L, old_top);
        luaF_close(L, oldtop);  // close eventual pending closures
        seterrorobj(L, status, oldtop);
        L->nCcalls = oldnCcalls;
        L->ci = restoreci(L, old_ci);
        L->base = L->ci->base;
        L->allowhook = old_allowhooks;
        restore_stack_limit(L);
    }
    L->errfunc = old_errfunc;
    return status;
}

// Execute a protected parser.
struct SParser {  // data to `f_parser'
    ZIO* z;
    Mbuffer buff;  // buffer to be used by the scanner
    int bin;
};

static void f_parser(lua_State* L, void* ud) {
    Proto* tf;
    Closure* cl;
    struct SParser* p = cast(struct SParser*, ud);
    luaC_checkGC(L);
    if (!p->bin && luaZ_lookahead16(p->z) == 0xFEFF) {  // UTF-16LE text mark FF FE
        zgetc(p->z);
        zgetc(p->z);
        p->z->wide = 1;
    }
    if (p->bin) {
        tf = luaU_undump(L, p->z, &p->buff);
    } else {
        const CompilerOps* compiler = G(L)->compiler;
        if (compiler == NULL) {
            setsvalue2s(L->top, luaS_newliteral(L, "cannot compile text chunks in this state"));
            incr_top(L);
            luaD_throw(L, LUA_ERRSYNTAX);
        }
        tf = compiler->parse(L, p->z, &p->buff);
    }
    luaV_specialise(tf);
    // Anchor the prototype while the closure and its upvalues are made.
    setptvalue(L->top, tf);
    incr_top(L);
    cl = luaF_newLclosure(L, tf->nups, gt(L));
    cl->l.p = tf;
    // A main function has no enclosing function: any upvalue it names (a
    // function dumped with upvalues) starts out as a fresh nil.
    for (int i = 0; i < tf->nups; i++) {
        UpVal* uv = luaM_new(L, UpVal);
        uv->tt = LUA_TUPVAL;
        uv->marked = 0;
        setnilvalue(&uv->value);
        uv->v = &uv->value;
        luaC_link(L, valtogco(uv), LUA_TUPVAL);
        cl->l.upvals[i] = uv;
    }
    setclvalue(L->top - 1, cl);
}

int luaD_protectedparser(lua_State* L, ZIO* z, int bin) {
    struct SParser p;
    int status;
    ptrdiff_t oldtopr = savestack(L, L->top);  // save current top
    p.z = z;
    p.bin = bin;
    luaZ_initbuffer(L, &p.buff);
    status = luaD_rawrunprotected(L, f_parser, &p);
    luaZ_freebuffer(L, &p.buff);
    if (status != 0) {  // error?
        StkId oldtop = restorestack(L, oldtopr);
        seterrorobj(L, status, oldtop);
    }
    return status;
}

}  // namespace lua
