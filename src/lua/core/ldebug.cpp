// Debug interface: stack levels, function information, local variables,
// hooks, run-time error messages and the symbolic checker of compiled code.
#include "lua/core/ldebug.h"

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>

#include "lua/core/lapi.h"
#include "lua/core/ldo.h"
#include "lua/core/lfunc.h"
#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"
#include "lua/core/lvm.h"

namespace lua {

static const char* getfuncname(CallInfo* ci, const char** name);

#define isLua(ci) (!((ci)->state & CI_C))

// The interpreter stores a Lua function's position in `savedpc' before
// anything that may call out, raise an error or reach a hook.
static int currentpc(CallInfo* ci) {
    if (!isLua(ci)) return -1;  // function is not a Lua function?
    return pcRel(ci->u.l.savedpc, ci_func(ci)->l.p);
}

static int currentline(CallInfo* ci) {
    int pc = currentpc(ci);
    if (pc < 0) return -1;  // only active lua functions have current-line information
    const Proto* p = ci_func(ci)->l.p;
    if (p->lineinfo == NULL || pc >= p->sizelineinfo) return -1;
    return p->lineinfo[pc];
}

void luaG_inithooks(lua_State* L) {
    L->hookinit = 1;  // every frame's position is already saved
}

static Proto* getluaproto(CallInfo* ci) { return (isLua(ci) ? ci_func(ci)->l.p : NULL); }

static void funcinfo(lua_State* L, lua_Debug* ar, StkId func) {
    Closure* cl;
    if (ttisfunction(func)) cl = clvalue(func);
    else luaG_runerror(L, "value for `lua_getinfo' is not a function");
    if (cl->c.isC) {
        ar->source = "=[C]";
        ar->linedefined = -1;
        ar->what = "C";
    } else {
        ar->source = cl->l.p->source ? getstr(cl->l.p->source) : "=?";
        ar->linedefined = cl->l.p->lineDefined;
        ar->what = (ar->linedefined == 0) ? "main" : "Lua";
    }
    luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
}

static const char* travglobals(lua_State* L, const TObject* o) {
    Table* g = hvalue(gt(L));
    int i = sizenode(g);
    while (i--) {
        Node* n = gnode(g, i);
        if (luaO_rawequalObj(o, gval(n)) && ttisstring(gkey(n))) return getstr(tsvalue(gkey(n)));
    }
    return NULL;
}

static void info_tailcall(lua_State* L, lua_Debug* ar) {
    (void)L;
    ar->name = ar->namewhat = "";
    ar->what = "tail";
    ar->linedefined = ar->currentline = -1;
    ar->source = "=(tail call)";
    luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
    ar->nups = 0;
}

static int getinfo(lua_State* L, const char* what, lua_Debug* ar, StkId f, CallInfo* ci) {
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
            case 'S': {
                funcinfo(L, ar, f);
                break;
            }
            case 'l': {
                ar->currentline = (ci) ? currentline(ci) : -1;
                break;
            }
            case 'u': {
                ar->nups = ttisfunction(f) ? clvalue(f)->c.nupvalues : 0;
                break;
            }
            case 'n': {
                ar->namewhat = (ci) ? getfuncname(ci, &ar->name) : NULL;
                if (ar->namewhat == NULL) {
                    // try to find a global name
                    if ((ar->name = travglobals(L, f)) != NULL) ar->namewhat = "global";
                    else ar->namewhat = "";  // not found
                }
                break;
            }
            case 'f': {
                setobj2s(L->top, f);
                break;
            }
            default: status = 0;  // invalid option
        }
    }
    return status;
}

}  // namespace lua

using namespace lua;

int lua_sethook(lua_State* L, lua_Hook func, int mask, int count) {
    if (func == NULL || mask == 0) {  // turn off hooks?
        mask = 0;
        func = NULL;
    }
    L->hook = func;
    L->basehookcount = count;
    resethookcount(L);
    L->hookmask = cast(lu_byte, mask);
    L->hookinit = 0;
    return 1;
}

lua_Hook lua_gethook(lua_State* L) { return L->hook; }

void lua_setinterrupt(lua_State* L, lua_Interrupt handler) { G(L)->interrupthandler = handler; }

std::atomic<int> lua::luaG_pendinginterrupts{0};

// (Only lock-free atomic operations: lua_interrupt may run in a signal handler.)
static void requestinterrupt(lua::global_State* g) {
    if (g->interruptrequest.exchange(1, std::memory_order_relaxed) == 0) {
        lua::luaG_pendinginterrupts.fetch_add(1, std::memory_order_relaxed);
    }
}

// Clears the state's request; answers whether there was one.
static bool takeinterrupt(lua::global_State* g) {
    if (g->interruptrequest.exchange(0, std::memory_order_relaxed) == 0) return false;
    lua::luaG_pendinginterrupts.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

void lua_interrupt(lua_State* L) { requestinterrupt(G(L)); }

void lua_checkinterrupt(lua_State* L) {
    if (lua::luaG_interruptpending(L) && lua::luaG_caninterrupt(L)) lua::luaG_interrupt(L);
}

namespace {

// Every open state of the process, for lua_interruptall (which may run on
// another thread than the states), and the handler of states without one.
std::mutex gOpenStatesMutex;
std::set<lua::global_State*> gOpenStates;
std::atomic<lua_Interrupt> gDefaultInterrupt{nullptr};

}  // namespace

void lua::luaG_joininterrupts(global_State* g) {
    std::lock_guard lock(gOpenStatesMutex);
    gOpenStates.insert(g);
}

void lua::luaG_leaveinterrupts(global_State* g) {
    std::lock_guard lock(gOpenStatesMutex);
    gOpenStates.erase(g);
    takeinterrupt(g);  // a closed state leaves no request pending
}

void lua_setdefaultinterrupt(lua_Interrupt handler) { gDefaultInterrupt.store(handler); }

void lua_interruptall(void) {
    std::lock_guard lock(gOpenStatesMutex);
    for (lua::global_State* g : gOpenStates) requestinterrupt(g);
}

int64_t lua::luaG_steadynanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// How long the finalizers of a closing state may run; how many interrupt
// requests they take between two looks at the clock.
constexpr int64_t kCloseFinalizersNs = 500'000'000;
constexpr unsigned kCloseChecksPerLook = 64;
// Once that time is over, the jumps and calls each finalizer that starts
// later may make before it is stopped: enough for one that releases what
// its object holds, a moment for one that never ends.
constexpr unsigned kLateFinalizerChecks = 10'000;

}  // namespace

int lua::luaG_closingmilliseconds() { return static_cast<int>(kCloseFinalizersNs / 1'000'000); }

bool lua::luaG_closingtimeover(global_State* g) {
    if (!g->closeexpired && luaG_steadynanoseconds() - g->closestart >= kCloseFinalizersNs) g->closeexpired = 1;
    return g->closeexpired != 0;
}

void lua::luaG_interrupt(lua_State* L, ptrdiff_t call) {
    global_State* g = G(L);
    if (!takeinterrupt(g)) return;  // the request pends in another state
    if (g->closing) {
        // lua_close runs the finalizers: each jump and call looks here, and
        // once their time is over the finalizer still running is stopped.
        requestinterrupt(g);
        ++g->finalizerchecks;
        if (!g->closeexpired) {
            if (++g->closechecks % kCloseChecksPerLook != 0) return;
            if (luaG_steadynanoseconds() - g->closestart < kCloseFinalizersNs) return;
            g->closeexpired = 1;
        }
        // The time may have gone to many short finalizers, or to one in C
        // that takes no interrupts: the one running now, like each that
        // starts later, runs on unless it runs long itself, so that those
        // that release what their objects hold still do.
        if (g->finalizerchecks <= kLateFinalizerChecks) return;
        luaG_runerror(L, "finalizer stopped: the state closed %d ms ago and it still ran", luaG_closingmilliseconds());
    }
    lua_Interrupt handler = g->interrupthandler;
    if (handler == nullptr) handler = gDefaultInterrupt.load();
    if (handler == nullptr) return;
    // Known to the handler only while it runs, also when it raises an error.
    struct CallNoted {
        lua_State* L;
        ~CallNoted() { L->interruptedcall = -1; }
    } noted{L};
    L->interruptedcall = call;
    handler(L);
}

int lua_gethookmask(lua_State* L) { return L->hookmask; }

int lua_gethookcount(lua_State* L) { return L->basehookcount; }

int lua_getstack(lua_State* L, int level, lua_Debug* ar) {
    int status;
    CallInfo* ci;
    for (ci = L->ci; level > 0 && ci > L->base_ci; ci--) {
        level--;
        if (!(ci->state & CI_C)) level -= ci->tailcalls;  // Lua function? skip lost tail calls
    }
    if (level > 0 || ci == L->base_ci) {
        status = 0;  // there is no such level
    } else if (level < 0) {  // level is of a lost tail call
        status = 1;
        ar->i_ci = 0;
    } else {
        status = 1;
        ar->i_ci = cast(int, ci - L->base_ci);
    }
    return status;
}

const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n) {
    const char* name = NULL;
    CallInfo* ci = L->base_ci + ar->i_ci;
    Proto* fp = getluaproto(ci);
    if (fp) {  // is a Lua function?
        name = luaF_getlocalname(fp, n, currentpc(ci));
        if (name) luaA_pushobject(L, ci->base + (n - 1));  // push value
    }
    return name;
}

const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n) {
    const char* name = NULL;
    CallInfo* ci = L->base_ci + ar->i_ci;
    Proto* fp = getluaproto(ci);
    L->top--;  // pop new value
    if (fp) {  // is a Lua function?
        name = luaF_getlocalname(fp, n, currentpc(ci));
        if (!name || name[0] == '(') name = NULL;  // `(' starts private locals
        else setobjs2s(ci->base + (n - 1), L->top);
    }
    return name;
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
    StkId f;
    CallInfo* ci;
    int status = 1;
    if (*what == '>') {
        what++;  // skip the `>'
        ci = NULL;
        f = L->top - 1;
        if (!ttisfunction(f)) luaG_runerror(L, "value for `lua_getinfo' is not a function");
        L->top--;  // pop function (still readable above the top)
        status = getinfo(L, what, ar, f, ci);
        if (strchr(what, 'f')) {
            // `f' has already copied the function to the top
            incr_top(L);
        }
        return status;
    }
    if (ar->i_ci == 0) {  // a lost tail call
        info_tailcall(L, ar);
        for (const char* w = what; *w; w++) {
            if (strchr("Slunf", *w) == NULL) status = 0;
        }
        if (strchr(what, 'f')) {
            setnilvalue(L->top);
            incr_top(L);
        }
        return status;
    }
    ci = L->base_ci + ar->i_ci;
    TObject func;
    setclvalue(&func, ci->func);
    f = &func;
    status = getinfo(L, what, ar, f, ci);
    if (strchr(what, 'f')) incr_top(L);
    return status;
}

namespace lua {

// Symbolic Execution and code checker

#define check(x) \
    if (!(x)) return 0;

#define checkjump(pt, pc) check(0 <= pc && pc < pt->sizecode)

#define checkreg(pt, reg) check((reg) < (pt)->maxstacksize)

static int precheck(const Proto* pt) {
    check(pt->maxstacksize <= MAXSTACK);
    check(pt->sizecode > 0);
    check(pt->sizelineinfo == pt->sizecode || pt->sizelineinfo == 0);
    check(pt->numparams + pt->is_vararg <= pt->maxstacksize);
    check(pt->sizeupvalues == 0 || pt->sizeupvalues == pt->nups);
    check(GET_OPCODE(luaP_standard(pt->code[pt->sizecode - 1])) == OP_RETURN);
    return 1;
}

static int checkopenop(const Proto* pt, int pc) {
    if (pc + 1 >= pt->sizecode) return 0;
    Instruction i = luaP_standard(pt->code[pc + 1]);
    switch (GET_OPCODE(i)) {
        case OP_CALL:
        case OP_TAILCALL:
        case OP_RETURN: {
            check(GETARG_B(i) == 0);
            return 1;
        }
        case OP_SETLISTO: return 1;
        default: return 0;  // invalid instruction after an open call
    }
}

static int checkRK(const Proto* pt, int r) {
    return (r < pt->maxstacksize || (r >= MAXSTACK && r - MAXSTACK < pt->sizek));
}

static Instruction luaG_symbexec(const Proto* pt, int lastpc, int reg) {
    int pc;
    int last;  // stores position of last instruction that changed `reg'
    check(precheck(pt));
    last = pt->sizecode - 1;  // points to final return (a `neutral' instruction)
    if (lastpc > pt->sizecode) lastpc = pt->sizecode;
    for (pc = 0; pc < lastpc; pc++) {
        const Instruction i = luaP_standard(pt->code[pc]);
        int opn = GET_OPCODE(i);
        check(opn < NUM_OPCODES);
        OpCode op = cast(OpCode, opn);
        int a = GETARG_A(i);
        int b = 0;
        int c = 0;
        checkreg(pt, a);
        switch (getOpMode(op)) {
            case iABC: {
                b = GETARG_B(i);
                c = GETARG_C(i);
                if (testOpMode(op, OpModeBreg)) {
                    checkreg(pt, b);
                } else if (testOpMode(op, OpModeBrk)) {
                    check(checkRK(pt, b));
                }
                if (testOpMode(op, OpModeCrk)) check(checkRK(pt, c));
                break;
            }
            case iABx: {
                b = GETARG_Bx(i);
                if (testOpMode(op, OpModeK)) check(b < pt->sizek);
                break;
            }
            case iAsBx: {
                b = GETARG_sBx(i);
                break;
            }
        }
        if (testOpMode(op, OpModesetA)) {
            if (a == reg) last = pc;  // change register `a'
        }
        if (testOpMode(op, OpModeT)) {
            check(pc + 2 < pt->sizecode);  // check skip
            check(GET_OPCODE(pt->code[pc + 1]) == OP_JMP);
        }
        switch (op) {
            case OP_LOADBOOL: {
                check(c == 0 || pc + 2 < pt->sizecode);  // check its jump
                break;
            }
            case OP_LOADNIL: {
                if (a <= reg && reg <= b) last = pc;  // set registers from `a' to `b'
                break;
            }
            case OP_GETUPVAL:
            case OP_SETUPVAL: {
                check(b < pt->nups);
                break;
            }
            case OP_GETGLOBAL:
            case OP_SETGLOBAL: {
                check(ttisstring(&pt->k[b]));
                break;
            }
            case OP_SELF: {
                checkreg(pt, a + 1);
                if (reg == a + 1) last = pc;
                break;
            }
            case OP_CONCAT: {
                // `c' is a register, and at least two operands
                check(c < MAXSTACK && b < c);
                break;
            }
            case OP_TFORLOOP: {
                checkreg(pt, a + c + 5);
                if (reg >= a) last = pc;  // affect all registers above base
                // the following jump is checked as an instruction of its own
                break;
            }
            case OP_FORLOOP:
            case OP_TFORPREP:
                checkreg(pt, a + 2);
                [[fallthrough]];
            case OP_JMP: {
                int dest = pc + 1 + b;
                check(0 <= dest && dest < pt->sizecode);
                // not full check and jump is forward and do not skip `lastpc'?
                if (reg != NO_REG && pc < dest && dest <= lastpc) pc += b;  // do the jump
                break;
            }
            case OP_CALL:
            case OP_TAILCALL: {
                if (b != 0) checkreg(pt, a + b - 1);
                c--;  // c = num. returns
                if (c == LUA_MULTRET) {
                    check(checkopenop(pt, pc));
                } else if (c != 0) {
                    checkreg(pt, a + c - 1);
                }
                if (reg >= a) last = pc;  // affect all registers above base
                break;
            }
            case OP_RETURN: {
                b--;  // b = num. returns
                if (b > 0) checkreg(pt, a + b - 1);
                break;
            }
            case OP_SETLIST: {
                checkreg(pt, a + (b & (LFIELDS_PER_FLUSH - 1)) + 1);
                break;
            }
            case OP_CLOSURE: {
                int nup;
                check(b < pt->sizep);
                check(pt->p[b] != NULL);
                nup = pt->p[b]->nups;
                check(pc + nup < pt->sizecode);
                for (; nup > 0; nup--) {
                    OpCode op1 = GET_OPCODE(luaP_standard(pt->code[pc + nup]));
                    check(op1 == OP_GETUPVAL || op1 == OP_MOVE);
                }
                break;
            }
            default: break;
        }
    }
    return luaP_standard(pt->code[last]);
}

// A failed check answers 0; a valid function answers its final return
// instruction, which is never 0.
int luaG_checkcode(const Proto* pt) { return luaG_symbexec(pt, pt->sizecode, NO_REG) != 0; }

static const char* kname(Proto* p, int c) {
    c = c - MAXSTACK;
    if (c >= 0 && c < p->sizek && ttisstring(&p->k[c])) return svalue(&p->k[c]);
    return "?";
}

static const char* getobjname(CallInfo* ci, int stackpos, const char** name) {
    if (isLua(ci)) {  // a Lua function?
        Proto* p = ci_func(ci)->l.p;
        int pc = currentpc(ci);
        Instruction i;
        *name = luaF_getlocalname(p, stackpos + 1, pc);
        if (*name) return "local";  // is a local?
        i = luaG_symbexec(p, pc, stackpos);  // try symbolic execution
        lua_assert(pc != -1);
        switch (GET_OPCODE(i)) {
            case OP_GETGLOBAL: {
                int g = GETARG_Bx(i);  // global index
                if (g < p->sizek && ttisstring(&p->k[g])) {
                    *name = svalue(&p->k[g]);
                    return "global";
                }
                break;
            }
            case OP_MOVE: {
                int a = GETARG_A(i);
                int b = GETARG_B(i);  // move from `b' to `a'
                if (b < a) return getobjname(ci, b, name);  // get name for `b'
                break;
            }
            case OP_GETTABLE: {
                *name = kname(p, GETARG_C(i));
                return "field";
            }
            case OP_SELF: {
                *name = kname(p, GETARG_C(i));
                return "method";
            }
            default: break;
        }
    }
    return NULL;  // no useful name found
}

static const char* getfuncname(CallInfo* ci, const char** name) {
    Instruction i;
    if ((isLua(ci) && ci->tailcalls > 0) || !isLua(ci - 1)) return NULL;  // calling function is not Lua (or is unknown)
    ci--;  // calling function
    // A caller that has run no instruction yet (a hook at its entry runs
    // below it) names nothing.
    int pc = currentpc(ci);
    if (pc < 0) return NULL;
    i = luaP_standard(ci_func(ci)->l.p->code[pc]);
    if (GET_OPCODE(i) == OP_CALL || GET_OPCODE(i) == OP_TAILCALL || GET_OPCODE(i) == OP_TFORLOOP) {
        return getobjname(ci, GETARG_A(i), name);
    }
    return NULL;  // no useful name can be found
}

// Whether o is one of the slots of the frame (a named register may be).
static int isinstack(CallInfo* ci, const TObject* o) {
    for (StkId p = ci->base; p < ci->top; p++) {
        if (o == p) return 1;
    }
    return 0;
}

void luaG_typeerror(lua_State* L, const TObject* o, const char* op) {
    const char* name = NULL;
    const char* t = luaT_typenames[ttype(o)];
    const char* kind = (isinstack(L->ci, o)) ? getobjname(L->ci, cast(int, o - L->base), &name) : NULL;
    if (kind) luaG_runerror(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
    else luaG_runerror(L, "attempt to %s a %s value", op, t);
}

void luaG_concaterror(lua_State* L, StkId p1, StkId p2) {
    if (ttisstring(p1)) p1 = p2;
    lua_assert(!ttisstring(p1));
    luaG_typeerror(L, p1, "concatenate");
}

void luaG_aritherror(lua_State* L, const TObject* p1, const TObject* p2) {
    TObject temp;
    if (luaV_tonumber(p1, &temp) == NULL) p2 = p1;  // first operand is wrong
    luaG_typeerror(L, p2, "perform arithmetic on");
}

int luaG_ordererror(lua_State* L, const TObject* p1, const TObject* p2) {
    const char* t1 = luaT_typenames[ttype(p1)];
    const char* t2 = luaT_typenames[ttype(p2)];
    if (t1[2] == t2[2]) luaG_runerror(L, "attempt to compare two %s values", t1);
    else luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

// The message on top was raised where no Lua code runs: it keeps no place,
// as the language has it, and the place of the nearest Lua code of the
// thread's running calls is kept beside it for the host (lua_errorplace).
void luaG_noteplace(lua_State* L) {
    global_State* g = G(L);
    g->placelesserror = NULL;
    CallInfo* ci = L->ci;
    while (ci > L->base_ci && !isLua(ci)) ci--;
    if (ci == L->base_ci || !isLua(ci)) return;
    const Proto* p = getluaproto(ci);
    luaO_chunkid(g->placelesssource, p->source ? getstr(p->source) : "=?", LUA_IDSIZE);
    g->placelessline = currentline(ci);
    g->placelesserror = gcvalue(L->top - 1);
}

}  // namespace lua

void lua_noteerrorvalueplace(lua_State* L, int level) {
    using namespace lua;
    global_State* g = G(L);
    g->placelesserror = NULL;
    if (!iscollectable(L->top - 1)) return;
    lua_Debug ar;
    if (!lua_getstack(L, level, &ar) || !lua_getinfo(L, "Sl", &ar) || ar.currentline <= 0) return;
    std::memcpy(g->placelesssource, ar.short_src, LUA_IDSIZE);
    g->placelesssource[LUA_IDSIZE - 1] = '\0';
    g->placelessline = ar.currentline;
    g->placelesserror = gcvalue(L->top - 1);
}

namespace lua {

static void addinfo(lua_State* L, const char* msg) {
    CallInfo* ci = L->ci;
    if (isLua(ci)) {  // is Lua code?
        char buff[LUA_IDSIZE];  // add file:line information
        int line = currentline(ci);
        const Proto* p = getluaproto(ci);
        luaO_chunkid(buff, p->source ? getstr(p->source) : "=?", LUA_IDSIZE);
        luaO_pushfstring(L, "%s:%d: %s", buff, line, msg);
    } else {
        luaG_noteplace(L);
    }
}

void luaG_errormsg(lua_State* L) {
    if (L->errfunc != 0) {  // is there an error handling function?
        StkId errfunc = restorestack(L, L->errfunc);
        if (!ttisfunction(errfunc)) luaD_throw(L, LUA_ERRERR);
        setobjs2s(L->top, L->top - 1);  // move argument
        setobjs2s(L->top - 1, errfunc);  // push function
        incr_top(L);
        lu_byte old = L->inerrorhandler;
        L->inerrorhandler = 1;  // (an error leaving it is caught where it is set back)
        luaD_call(L, L->top - 2, 1);  // call it
        L->inerrorhandler = old;
    }
    luaD_throw(L, LUA_ERRRUN);
}

void luaG_runerror(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    addinfo(L, luaO_pushvfstring(L, fmt, argp));
    va_end(argp);
    luaG_errormsg(L);
}

void luaG_hosterror(lua_State* L, const char* what) {
    const char* name = NULL;
    if (getfuncname(L->ci, &name) != NULL && name != NULL) luaG_runerror(L, "%s: %s", name, what);
    luaG_runerror(L, "%s", what);
}

}  // namespace lua
