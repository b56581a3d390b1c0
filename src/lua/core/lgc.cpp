// The collector: stop-the-world mark and sweep, weak tables and finalizers of
// userdata (`__gc'). Marking uses gray lists, never recursion, and never
// raises errors.
#include "lua/core/lgc.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lfunc.h"
#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"
#include "lua/luafinalizers.h"

namespace lua {

namespace {

struct GCState {
    GCObject* tmark;  // list of marked objects to be traversed
    GCObject* wk;  // list of traversed key-weak tables (to be cleared)
    GCObject* wv;  // list of traversed value-weak tables
    GCObject* wkv;  // list of traversed key-value weak tables
    global_State* g;
};

}  // namespace

// Bits of the `marked' byte.
#define setbit(x, b) ((x) |= (1 << (b)))
#define resetbit(x, b) ((x) &= cast(lu_byte, ~(1 << (b))))
#define testbit(x, b) ((x) & (1 << (b)))

#define unmark(x) resetbit((x)->gch.marked, 0)
#define ismarked(x) ((x)->gch.marked & ((1 << 4) | 1))

#define stringmark(s) setbit((s)->tsv.marked, 0)

#define isfinalized(u) (!testbit((u)->uv.marked, 1))
#define markfinalized(u) resetbit((u)->uv.marked, 1)

// Userdata: waiting for its finalizer since the state began to close.
#define CLOSINGBIT 2

#define KEYWEAKBIT 1
#define VALUEWEAKBIT 2
#define KEYWEAK (1 << KEYWEAKBIT)
#define VALUEWEAK (1 << VALUEWEAKBIT)

#define isstringkind(o) (ttisstring(o) || ttiswstring(o))

#define markobject(st, o) \
    { \
        if (iscollectable(o) && !ismarked(gcvalue(o))) reallymarkobject(st, gcvalue(o)); \
    }

#define condmarkobject(st, o, c) \
    { \
        if (iscollectable(o) && !ismarked(gcvalue(o)) && (c)) reallymarkobject(st, gcvalue(o)); \
    }

#define markvalue(st, t) \
    { \
        if (!ismarked(valtogco(t))) reallymarkobject(st, valtogco(t)); \
    }

static void reallymarkobject(GCState* st, GCObject* o) {
    lua_assert(!ismarked(o));
    setbit(o->gch.marked, 0);  // mark object
    switch (o->gch.tt) {
        case LUA_TUSERDATA: {
            Table* mt = gcotou(o)->uv.metatable;
            if (mt) markvalue(st, mt);
            break;
        }
        case LUA_TFUNCTION: {
            gcotocl(o)->c.gclist = st->tmark;
            st->tmark = o;
            break;
        }
        case LUA_TTABLE: {
            gcotoh(o)->gclist = st->tmark;
            st->tmark = o;
            break;
        }
        case LUA_TTHREAD: {
            gcototh(o)->gclist = st->tmark;
            st->tmark = o;
            break;
        }
        case LUA_TPROTO: {
            gcotop(o)->gclist = st->tmark;
            st->tmark = o;
            break;
        }
        default: lua_assert(o->gch.tt == LUA_TSTRING || o->gch.tt == LUA_TWSTRING || o->gch.tt == LUA_TUPVAL);
    }
}

static void marktmu(GCState* st) {
    for (GCObject* u = st->g->tmudata; u; u = u->gch.next) {
        unmark(u);  // may be marked, if left from previous GC
        reallymarkobject(st, u);
    }
}

// Move `dead' udata that need finalization to list `tmudata'; answers the
// memory they hold.
static size_t separateudata(lua_State* L) {
    size_t deadmem = 0;
    GCObject** p = &G(L)->rootudata;
    GCObject* curr;
    GCObject* collected = NULL;  // to collect udata with gc event
    GCObject** lastcollected = &collected;
    while ((curr = *p) != NULL) {
        lua_assert(curr->gch.tt == LUA_TUSERDATA);
        if (ismarked(curr) || isfinalized(gcotou(curr))) {
            p = &curr->gch.next;  // don't bother with them
        } else if (fasttm(L, gcotou(curr)->uv.metatable, TM_GC) == NULL) {
            markfinalized(gcotou(curr));  // don't need finalization
            p = &curr->gch.next;
        } else {  // must call its gc method
            size_t len = gcotou(curr)->uv.len;
            deadmem += sizeudata((len & 1) ? sizeof(void*) : len);
            *p = curr->gch.next;
            curr->gch.next = NULL;  // link `curr' at the end of `collected' list
            *lastcollected = curr;
            lastcollected = &curr->gch.next;
        }
    }
    // insert collected udata with gc event into `tmudata' list
    *lastcollected = G(L)->tmudata;
    G(L)->tmudata = collected;
    return deadmem;
}

void luaC_separateudata(lua_State* L) { separateudata(L); }

void luaC_separateudataforclose(lua_State* L) {
    separateudata(L);
    for (GCObject* o = G(L)->tmudata; o != NULL; o = o->gch.next) setbit(o->gch.marked, CLOSINGBIT);
}

static void removekey(Node* n) {
    setnilvalue(gval(n));  // remove corresponding value ...
    if (iscollectable(gkey(n))) setttype(gkey(n), LUA_TNONE);  // dead key; remove it
}

static void traversetable(GCState* st, Table* h) {
    int i;
    int weakkey = 0;
    int weakvalue = 0;
    const TObject* mode;
    if (h->metatable) markvalue(st, h->metatable);
    lua_assert(h->lsizenode || h->node == st->g->dummynode);
    mode = h->metatable && h->weakbymeta ? gfasttm(st->g, h->metatable, TM_MODE) : NULL;
    if (mode && ttisstring(mode)) {  // is there a weak mode?
        weakkey = (strchr(svalue(mode), 'k') != NULL);
        weakvalue = (strchr(svalue(mode), 'v') != NULL);
        if (weakkey || weakvalue) {  // is really weak?
            GCObject** weaklist;
            h->marked &= ~(KEYWEAK | VALUEWEAK);  // clear bits
            h->marked |= cast(lu_byte, (weakkey << KEYWEAKBIT) | (weakvalue << VALUEWEAKBIT));
            weaklist = (weakkey && weakvalue) ? &st->wkv : (weakkey) ? &st->wk : &st->wv;
            h->gclist = *weaklist;  // must be cleared after GC, ...
            *weaklist = valtogco(h);  // ... so put in the appropriate list
        }
    }
    if (!weakvalue) {
        i = h->sizearray;
        while (i--) markobject(st, &h->array[i]);
    }
    i = sizenode(h);
    while (i--) {
        Node* n = gnode(h, i);
        if (!ttisnil(gval(n))) {
            lua_assert(!ttisnil(gkey(n)));
            condmarkobject(st, gkey(n), !weakkey);
            condmarkobject(st, gval(n), !weakvalue);
        }
    }
}

static void traverseproto(GCState* st, Proto* f) {
    if (f->source) stringmark(f->source);
    for (int i = 0; i < f->sizek; i++) {  // mark literal strings
        if (isstringkind(f->k + i)) stringmark(tsvalue(f->k + i));
    }
    for (int i = 0; i < f->sizeupvalues; i++) {  // mark upvalue names
        if (f->upvalues[i]) stringmark(f->upvalues[i]);
    }
    for (int i = 0; i < f->sizep; i++) {  // mark nested protos
        if (f->p[i]) markvalue(st, f->p[i]);
    }
    for (int i = 0; i < f->sizelocvars; i++) {  // mark local-variable names
        if (f->locvars[i].varname) stringmark(f->locvars[i].varname);
    }
}

static void traverseclosure(GCState* st, Closure* cl) {
    if (cl->c.isC) {
        for (int i = 0; i < cl->c.nupvalues; i++) markobject(st, &cl->c.upvalue[i]);  // mark its upvalues
    } else {
        markobject(st, &cl->l.g);
        if (cl->l.p) markvalue(st, cl->l.p);
        for (int i = 0; i < cl->l.nupvalues; i++) {  // mark its upvalues
            UpVal* u = cl->l.upvals[i];
            if (u == NULL) continue;
            if (u->v != &u->value) {
                // Open: the value lives in a thread's stack, and that thread
                // may go in this very collection (a coroutine dropped while a
                // closure it made lives on). The value stays for the closure,
                // which keeps it once the thread's end closes the upvalue.
                markobject(st, u->v);
            } else if (!u->marked) {
                markobject(st, &u->value);
                u->marked = 1;
            }
        }
    }
}

static void checkstacksizes(lua_State* L, StkId max) {
    int used = cast(int, L->ci - L->base_ci);  // number of `ci' in use
    if (4 * used < L->size_ci && 2 * BASIC_CI_SIZE < L->size_ci) luaD_shrinkCI(L, L->size_ci / 2);  // still big enough...
    used = cast(int, max - L->stack);  // part of stack in use
    if (4 * used < L->stacksize && 2 * (BASIC_STACK_SIZE + EXTRA_STACK) < L->stacksize) {
        luaD_shrinkstack(L, L->stacksize / 2);  // still big enough...
    }
}

static void traversestack(GCState* st, lua_State* L1) {
    StkId o, lim;
    markobject(st, gt(L1));
    if (L1->stack == NULL) return;  // a thread still being made
    lim = L1->top;
    for (CallInfo* ci = L1->base_ci; ci <= L1->ci; ci++) {
        lua_assert(ci->top <= L1->stack_last);
        if (lim < ci->top) lim = ci->top;
        if (ci->func != NULL) markvalue(st, ci->func);  // running functions stay, whatever their slots hold
    }
    for (o = L1->stack; o < L1->top; o++) markobject(st, o);
    for (; o <= lim; o++) setnilvalue(o);
    checkstacksizes(L1, lim);
}

static void propagatemarks(GCState* st) {
    while (st->tmark) {  // traverse marked objects
        switch (st->tmark->gch.tt) {
            case LUA_TTABLE: {
                Table* h = gcotoh(st->tmark);
                st->tmark = h->gclist;
                traversetable(st, h);
                break;
            }
            case LUA_TFUNCTION: {
                Closure* cl = gcotocl(st->tmark);
                st->tmark = cl->c.gclist;
                traverseclosure(st, cl);
                break;
            }
            case LUA_TTHREAD: {
                lua_State* th = gcototh(st->tmark);
                st->tmark = th->gclist;
                traversestack(st, th);
                break;
            }
            case LUA_TPROTO: {
                Proto* p = gcotop(st->tmark);
                st->tmark = p->gclist;
                traverseproto(st, p);
                break;
            }
            default: lua_assert(0);
        }
    }
}

// Strings and wide strings are values, never weak references: testing one
// marks it.
static int valismarked(const TObject* o) {
    if (isstringkind(o)) stringmark(tsvalue(o));
    return !iscollectable(o) || testbit(o->value.gc->gch.marked, 0);
}

// Clear collected keys from weaktables.
static void cleartablekeys(GCObject* l) {
    while (l) {
        Table* h = gcotoh(l);
        int i = sizenode(h);
        lua_assert(h->marked & KEYWEAK);
        while (i--) {
            Node* n = gnode(h, i);
            if (!ttisnil(gval(n)) && !valismarked(gkey(n))) removekey(n);  // key was collected?
        }
        l = h->gclist;
    }
}

// Clear collected values from weaktables.
static void cleartablevalues(GCObject* l) {
    while (l) {
        Table* h = gcotoh(l);
        int i = h->sizearray;
        lua_assert(h->marked & VALUEWEAK);
        while (i--) {
            TObject* o = &h->array[i];
            if (!valismarked(o)) setnilvalue(o);  // value was collected? remove value
        }
        i = sizenode(h);
        while (i--) {
            Node* n = gnode(h, i);
            if (!valismarked(gval(n))) removekey(n);  // value was collected? remove entry
        }
        l = h->gclist;
    }
}

static void freeobj(lua_State* L, GCObject* o) {
    switch (o->gch.tt) {
        case LUA_TPROTO: luaF_freeproto(L, gcotop(o)); break;
        case LUA_TFUNCTION: luaF_freeclosure(L, gcotocl(o)); break;
        case LUA_TUPVAL: luaM_freelem(L, gcotouv(o)); break;
        case LUA_TTABLE: luaH_free(L, gcotoh(o)); break;
        case LUA_TTHREAD: {
            lua_assert(gcototh(o) != L && gcototh(o) != G(L)->mainthread);
            luaE_freethread(L, gcototh(o));
            break;
        }
        case LUA_TSTRING: {
            luaM_free(L, o, sizestring(gcotots(o)->tsv.len));
            break;
        }
        case LUA_TWSTRING: {
            luaM_free(L, o, sizewstring(gcotots(o)->tsv.len));
            break;
        }
        case LUA_TUSERDATA: {
            size_t len = gcotou(o)->uv.len;
            luaM_free(L, o, sizeudata((len & 1) ? sizeof(void*) : len));
            break;
        }
        default: lua_assert(0);
    }
}

// Frees every object of the list whose mark bits (the marked bit and the
// fixed bit) are clear; `limit' 256 frees everything. Dead threads are only
// unlinked, onto `deadthreads': ending a thread closes its open upvalues,
// which then join the object list, and must not do so while it is swept.
static int sweeplist(lua_State* L, GCObject** p, int limit, GCObject** deadthreads) {
    GCObject* curr;
    int count = 0;  // number of collected items
    while ((curr = *p) != NULL) {
        if ((curr->gch.marked & ~(KEYWEAK | VALUEWEAK)) > limit) {
            unmark(curr);
            p = &curr->gch.next;
        } else {
            count++;
            *p = curr->gch.next;
            if (curr->gch.tt == LUA_TTHREAD) {
                curr->gch.next = *deadthreads;
                *deadthreads = curr;
            } else {
                freeobj(L, curr);
            }
        }
    }
    return count;
}

// Sweeps one list of the string table and makes its filter anew from the
// strings that stay.
static int sweepstringlist(lua_State* L, StringBucket* bucket, int limit) {
    GCObject** p = &bucket->head;
    GCObject* curr;
    uint32_t filter = 0;
    int count = 0;  // number of collected items
    while ((curr = *p) != NULL) {
        if ((curr->gch.marked & ~(KEYWEAK | VALUEWEAK)) > limit) {
            unmark(curr);
            filter |= stringFilterBit(gcotots(curr)->tsv.hash);
            p = &curr->gch.next;
        } else {
            count++;
            *p = curr->gch.next;
            freeobj(L, curr);
        }
    }
    bucket->filter = filter;
    return count;
}

// The strings of a large table are spread over memory in no order the walk
// follows: the first string of a list some buckets ahead is fetched while the
// current list is swept, so that the cache misses overlap instead of coming
// one after another.
static void sweepstrings(lua_State* L, int all) {
    constexpr int kAhead = 16;
    StringBucket* hash = G(L)->strt.hash;
    int size = G(L)->strt.size;
    for (int i = 0; i < size; i++) {  // for each list
        if (i + kAhead < size && hash[i + kAhead].head != NULL) __builtin_prefetch(hash[i + kAhead].head, 1);
        G(L)->strt.nuse -= sweepstringlist(L, &hash[i], all);
    }
}

static void checkSizes(lua_State* L, size_t deadmem) {
    // check size of string hash
    if (G(L)->strt.nuse < cast(ls_nstr, G(L)->strt.size / 4) && G(L)->strt.size > MINSTRTABSIZE * 2) {
        luaS_tryresize(L, G(L)->strt.size / 2);  // table is too big
    }
    // check size of buffer
    if (luaZ_sizebuffer(&G(L)->buff) > LUA_MINBUFFER * 2) {  // buffer too big?
        size_t newsize = luaZ_sizebuffer(&G(L)->buff) / 2;
        void* block = luaM_tryrealloc(L, G(L)->buff.buffer, G(L)->buff.buffsize, newsize);
        if (block != NULL) {
            G(L)->buff.buffer = static_cast<char*>(block);
            G(L)->buff.buffsize = newsize;
        }
    }
    lu_mem twice = 2 * G(L)->nblocks;
    G(L)->GCthreshold = (twice > deadmem) ? twice - deadmem : G(L)->nblocks;  // new threshold
#ifdef LUA_GC_STRESS
    G(L)->GCthreshold = 0;  // collect at every opportunity (collector tests only)
#endif
}

// Notes the call record a finalizer is called from while the call lasts (a
// finalizer run by a collection inside another notes its own).
class FinalizerCaller {
public:
    explicit FinalizerCaller(lua_State* L) : L_(L), outer_(L->finalizercaller) {
        L_->finalizercaller = L_->ci - L_->base_ci;
    }
    ~FinalizerCaller() { L_->finalizercaller = outer_; }
    FinalizerCaller(const FinalizerCaller&) = delete;
    FinalizerCaller& operator=(const FinalizerCaller&) = delete;

private:
    lua_State* L_;
    ptrdiff_t outer_;
};

static void do1gcTM(lua_State* L, Udata* udata) {
    const TObject* tm = fasttm(L, udata->uv.metatable, TM_GC);
    if (tm != NULL) {
        setobj2s(L->top, tm);
        setuvalue(L->top + 1, udata);
        L->top += 2;
        const FinalizerCaller caller(L);
        luaD_call(L, L->top - 2, 0);
    }
}

namespace {

std::atomic<lua_FinalizerErrorReport> gFinalizerErrorReport{nullptr};

// Counts a running finalizer for as long as it runs, however it ends.
class FinalizerRun {
public:
    explicit FinalizerRun(global_State* g) : g_(g) { g_->finalizing++; }
    ~FinalizerRun() { g_->finalizing--; }
    FinalizerRun(const FinalizerRun&) = delete;
    FinalizerRun& operator=(const FinalizerRun&) = delete;

private:
    global_State* g_;
};

// Counts the interrupt checks of one finalizer from its start (a closing
// state stops one that started late only once it ran long itself); one run
// by a collection inside another counts its own, and the other's count goes
// on when it ends. (Finalizers that keep starting others through their
// collections are held by the closing's time: see luaC_callGCTM.)
class FinalizerChecks {
public:
    explicit FinalizerChecks(global_State* g) : g_(g), outer_(g->finalizing > 0 ? g->finalizerchecks : 0) {
        g_->finalizerchecks = 0;
    }
    ~FinalizerChecks() { g_->finalizerchecks = outer_; }
    FinalizerChecks(const FinalizerChecks&) = delete;
    FinalizerChecks& operator=(const FinalizerChecks&) = delete;

private:
    global_State* g_;
    unsigned outer_;
};

void f_gcTM(lua_State* L, void* ud) { do1gcTM(L, static_cast<Udata*>(ud)); }

// Runs the finalizer of `udata' in a protected call of its own; its error
// goes to the reporter.
void protectedgcTM(lua_State* L, Udata* udata) {
    const ptrdiff_t oldtop = savestack(L, L->top);
    if (luaD_pcall(L, f_gcTM, udata, oldtop, 0) == 0) return;
    const TObject* error = L->top - 1;
    const char* message = ttisstring(error) ? svalue(error) : "(error object is not a string)";
    if (lua_FinalizerErrorReport report = gFinalizerErrorReport.load())
        report(L, message);
    else
        fprintf(stderr, "error in a finalizer (__gc): %s\n", message);
    L->top = restorestack(L, oldtop);
}

}  // namespace

// Notes a finalizer that the closing does not run (the first one's place).
static void skipfinalizer(lua_State* L, Udata* udata) {
    global_State* g = G(L);
    if (g->closeskipped++ > 0) return;
    const TObject* tm = fasttm(L, udata->uv.metatable, TM_GC);
    if (tm != NULL && ttisfunction(tm) && !clvalue(tm)->c.isC) {
        const Proto* p = clvalue(tm)->l.p;
        luaO_chunkid(g->closeskippedsource, p->source ? getstr(p->source) : "=?", LUA_IDSIZE);
        g->closeskippedline = p->lineDefined;
    }
}

void luaC_callGCTM(lua_State* L) {
    global_State* g = G(L);
    // A finalizer's error is the error of the protected call that runs the
    // collection, as the language has it. Where none does (a collection the
    // host starts outside every call into Lua), and while the state closes,
    // each finalizer runs in a protected call of its own instead, so that its
    // error neither ends the process nor keeps the others from running.
    const bool ownprotection = g->nprotected == 0 || g->closing;
    lu_byte oldah = L->allowhook;
    L->allowhook = 0;  // stop debug hooks during GC tag methods
    luaD_checkstack(L, 3);
    L->top++;  // reserve space to keep udata while runs its gc method
    while (g->tmudata != NULL) {
        GCObject* o = g->tmudata;
        Udata* udata = gcotou(o);
        g->tmudata = udata->uv.next;    // remove udata from `tmudata'
        udata->uv.next = g->rootudata;  // return it to `root' list
        g->rootudata = o;
        setuvalue(L->top - 1, udata);  // keep a reference to it
        const bool fromclosingstart = testbit(o->gch.marked, CLOSINGBIT);
        resetbit(o->gch.marked, CLOSINGBIT);
        unmark(o);
        markfinalized(udata);
        // Once the closing's time is over, finalizers that keep making
        // objects with finalizers (each making two doubles them) would keep
        // it from ending: those of objects made while it closed no longer
        // run. Those of the objects there when it began still do (the
        // host's release what its objects hold), each stopped if it runs
        // long (luaG_interrupt).
        if (g->closing && !fromclosingstart && luaG_closingtimeover(g)) {
            skipfinalizer(L, udata);
            continue;
        }
        const FinalizerChecks checks(g);
        const FinalizerRun running(g);
        if (ownprotection)
            protectedgcTM(L, udata);
        else
            do1gcTM(L, udata);
    }
    L->top--;
    L->allowhook = oldah;  // restore hooks
}

namespace {

void f_reportskipped(lua_State* L, void*) {
    global_State* g = G(L);
    const int skipped = static_cast<int>(g->closeskipped);
    const char* what =
        skipped == 1
            ? luaO_pushfstring(L, "1 finalizer of an object made while the state closed was not run")
            : luaO_pushfstring(L, "%d finalizers of objects made while the state closed were not run", skipped);
    if (g->closeskippedsource[0] != '\0')  // the first one's place in front
        what = luaO_pushfstring(L, "%s:%d: %s", g->closeskippedsource, g->closeskippedline, what);
    const char* message = luaO_pushfstring(L, "%s: the finalizers' time (%d ms) was over, and they kept making more",
                                           what, luaG_closingmilliseconds());
    if (lua_FinalizerErrorReport report = gFinalizerErrorReport.load())
        report(L, message);
    else
        fprintf(stderr, "%s\n", message);
}

}  // namespace

void luaC_reportskippedfinalizers(lua_State* L) {
    if (G(L)->closeskipped == 0) return;
    const ptrdiff_t oldtop = savestack(L, L->top);
    luaD_rawrunprotected(L, f_reportskipped, NULL);  // without memory for the text, nothing is said
    L->top = restorestack(L, oldtop);
    G(L)->closeskipped = 0;
}

void luaC_sweep(lua_State* L, int all) {
    if (all) all = 256;  // larger than any mark
    GCObject* deadthreads = NULL;
    sweeplist(L, &G(L)->rootudata, all, &deadthreads);
    sweepstrings(L, all);
    sweeplist(L, &G(L)->rootgc, all, &deadthreads);
    // The dead threads end last. Each closes its open upvalues: those that
    // live closures hold keep the values this collection marked for them,
    // and stay on the object list for the next collection to judge.
    while (deadthreads != NULL) {
        GCObject* thread = deadthreads;
        deadthreads = thread->gch.next;
        freeobj(L, thread);
    }
    // Everything goes: also the upvalues those ends closed.
    if (all) sweeplist(L, &G(L)->rootgc, all, &deadthreads);
}

// Mark root set.
static void markroot(GCState* st, lua_State* L) {
    global_State* g = st->g;
    markobject(st, defaultmeta(L));
    for (int i = 0; i < NUM_TYPE_SLOTS; i++) markobject(st, &g->mt[i]);
    markobject(st, registry(L));
    traversestack(st, g->mainthread);
    if (L != g->mainthread) markvalue(st, L);  // another thread is running? cannot collect it
}

static size_t mark(lua_State* L) {
    size_t deadmem;
    GCState st;
    GCObject* wkv;
    st.g = G(L);
    st.tmark = NULL;
    st.wkv = st.wk = st.wv = NULL;
    markroot(&st, L);
    propagatemarks(&st);  // mark all reachable objects
    cleartablevalues(st.wkv);
    cleartablevalues(st.wv);
    wkv = st.wkv;  // keys must be cleared after preserving udata
    st.wkv = NULL;
    st.wv = NULL;
    deadmem = separateudata(L);  // separate userdata to be preserved
    marktmu(&st);  // mark `preserved' userdata
    propagatemarks(&st);  // remark, to propagate `preserveness'
    cleartablekeys(wkv);
    // `propagatemarks' may resuscitate some weak tables; clear them too
    cleartablekeys(st.wk);
    cleartablevalues(st.wv);
    cleartablekeys(st.wkv);
    cleartablevalues(st.wkv);
    return deadmem;
}

void luaC_collectgarbage(lua_State* L) {
    size_t deadmem = mark(L);
    // The last error value without a place goes with this sweep unless it
    // is still held: its record must not match another object made later at
    // its address.
    global_State* g = G(L);
    if (g->placelesserror != NULL && !ismarked(const_cast<GCObject*>(g->placelesserror))) g->placelesserror = NULL;
    luaC_sweep(L, 0);
    // Look-up caches hold tables by address and values that weak tables may
    // have dropped: a collection invalidates them all.
    G(L)->cachestamp++;
    checkSizes(L, deadmem);
    luaC_callGCTM(L);
}

void luaC_link(lua_State* L, GCObject* o, lu_byte tt) {
    o->gch.next = G(L)->rootgc;
    G(L)->rootgc = o;
    o->gch.marked = 0;
    o->gch.tt = tt;
}

}  // namespace lua

void lua_setfinalizererrorreport(lua_FinalizerErrorReport report) { lua::gFinalizerErrorReport.store(report); }
