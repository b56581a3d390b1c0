// The interpreter: a register machine over the instructions of lopcodes.h.
#include "lua/core/lvm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lfunc.h"
#include "lua/core/lgc.h"
#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"

namespace lua {

const TObject* luaV_tonumber(const TObject* obj, TObject* n) {
    lua_Number num;
    if (ttisnumber(obj)) return obj;
    if (ttisstring(obj) && luaO_str2d(svalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    if (ttiswstring(obj) && luaO_wstr2d(wsvalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    return NULL;
}

int luaV_tostring(lua_State* L, StkId obj) {
    if (!ttisnumber(obj)) return 0;
    char s[64];
    int n = luaO_num2str(s, sizeof(s), nvalue(obj));
    setsvalue2s(obj, luaS_newlstr(L, s, cast(size_t, n)));
    return 1;
}

int luaV_towstring(lua_State* L, StkId obj) {
    if (!ttisnumber(obj)) return 0;
    char s[64];
    lua_WChar w[64];
    int n = luaO_num2str(s, sizeof(s), nvalue(obj));
    for (int i = 0; i < n; i++) w[i] = cast(lua_WChar, cast(unsigned char, s[i]));
    setwsvalue(obj, luaS_newlwstr(L, w, cast(size_t, n)));
    return 1;
}

// Runs the count and line hooks before the instruction that `pc' follows.
static void traceexec(lua_State* L, const Instruction* pc) {
    lu_byte mask = L->hookmask;
    CallInfo* ci = L->ci;
    const Instruction* oldpc = ci->u.l.savedpc;
    ci->u.l.savedpc = pc;
    if (mask > LUA_MASKLINE) {  // instruction-hook set?
        if (L->hookcount == 0) {
            resethookcount(L);
            luaD_callhook(L, LUA_HOOKCOUNT, -1);
            return;
        }
    }
    if (mask & LUA_MASKLINE) {
        Proto* p = ci_func(ci)->l.p;
        int npc = pcRel(pc, p);
        int newline = getfuncline(p, npc);
        if (!L->hookinit) {
            luaG_inithooks(L);
            return;
        }
        // calls linehook when enters a new line or jumps back (loop)
        if (npc == 0 || pc <= oldpc || newline != getfuncline(p, pcRel(oldpc, p))) {
            luaD_callhook(L, LUA_HOOKLINE, newline);
        }
    }
}

// Calls f(p1, p2) and stores its one result in the stack slot res.
static void callTMres(lua_State* L, StkId res, const TObject* f, const TObject* p1, const TObject* p2) {
    ptrdiff_t result = savestack(L, res);
    setobj2s(L->top, f);  // push function
    setobj2s(L->top + 1, p1);  // 1st argument
    setobj2s(L->top + 2, p2);  // 2nd argument
    luaD_checkstack(L, 3);  // cannot check before (could invalidate p1, p2)
    L->top += 3;
    luaD_call(L, L->top - 3, 1);
    L->top--;  // result is on L->top
    res = restorestack(L, result);
    setobjs2s(res, L->top);
}

// Calls f(p1, p2, p3) for no results.
static void callTM(lua_State* L, const TObject* f, const TObject* p1, const TObject* p2, const TObject* p3) {
    setobj2s(L->top, f);  // push function
    setobj2s(L->top + 1, p1);  // 1st argument
    setobj2s(L->top + 2, p2);  // 2nd argument
    setobj2s(L->top + 3, p3);  // 3th argument
    luaD_checkstack(L, 4);  // cannot check before (could invalidate p1...p3)
    L->top += 4;
    luaD_call(L, L->top - 4, 0);
}

// Indexing with tag methods; `missed' says that t is a table whose own raw
// lookup of key has already answered nil, `done' how many steps of the chain
// of `__index' values the caller has already taken.
static void finishget(lua_State* L, const TObject* t, TObject* key, StkId val, bool missed, int done = 0) {
    TObject meta;  // holds a metatable that is indexed in place of a value
    for (int loop = done; loop < MAXTAGLOOP; loop++) {
        const TObject* tm;
        if (ttistable(t)) {  // `t' is a table?
            Table* h = hvalue(t);
            const TObject* res = luaO_nilobject;
            if (!missed) res = ttisstring(key) ? luaH_getstr(h, tsvalue(key)) : luaH_get(h, key);  // primitive get
            missed = false;
            if (!ttisnil(res) || (tm = fasttm(L, h->metatable, TM_INDEX)) == NULL) {
                setobj2s(val, res);
                return;
            }
            // else will try the tag method
        } else {
            tm = luaT_gettmbyobj(L, t, TM_INDEX);
            if (ttisnil(tm)) {
                Table* mt = luaT_getmetatable(L, t);
                if (mt == NULL) luaG_typeerror(L, t, "index");
                sethvalue(&meta, mt);
                tm = &meta;
            }
        }
        if (ttisfunction(tm)) {
            callTMres(L, val, tm, t, key);
            return;
        }
        t = tm;  // else repeat with `tm'
    }
    luaG_runerror(L, "loop in gettable");
}

void luaV_gettable(lua_State* L, const TObject* t, TObject* key, StkId val) { finishget(L, t, key, val, false); }

// The cache entry of the instruction before `pc' of p, made with the first
// need; null when there is no memory for it (the look-up then goes uncached).
static IndexCache* cacheentry(lua_State* L, Proto* p, const Instruction* pc) {
    if (p->icache == NULL) {
        void* block = luaM_tryrealloc(L, NULL, 0, cast(lu_mem, p->sizecode) * sizeof(IndexCache));
        if (block == NULL) return NULL;
        IndexCache* entries = static_cast<IndexCache*>(block);
        for (int n = 0; n < p->sizecode; n++) {
            entries[n].mt = NULL;
            entries[n].stamp = 0;  // below every stamp of the state
            setnilvalue(&entries[n].value);
        }
        p->icache = entries;
    }
    return &p->icache[pc - 1 - p->code];
}

// t[key] for a table t whose own look-up of the string key has missed: the
// chain of `__index' tables is followed here, and an `__index' function or
// value of another type is left to finishget. What a chain of tables gives
// (nil at its end included) is remembered in c (when not null), and every
// metatable and `__index' table consulted is marked as watched, so that a
// write to any of them invalidates the entry.
[[gnu::noinline]] static void indexchain(lua_State* L, const TObject* t, TObject* key, StkId val, IndexCache* c) {
    Table* objectmeta = hvalue(t)->metatable;
    TString* name = tsvalue(key);
    for (int loop = 0; loop < MAXTAGLOOP; loop++) {
        Table* h = hvalue(t);
        const TObject* v = (loop == 0) ? luaO_nilobject : luaH_getstr(h, name);
        if (ttisnil(v)) {
            Table* mt = h->metatable;
            const TObject* tm = fasttm(L, mt, TM_INDEX);
            mt->watched = 1;
            if (tm != NULL) {
                if (!ttistable(tm)) {
                    finishget(L, t, key, val, true, loop);
                    return;
                }
                hvalue(tm)->watched = 1;
                t = tm;
                continue;
            }
        }
        if (c != NULL) {
            c->mt = objectmeta;
            c->stamp = G(L)->cachestamp;
            setobj(&c->value, v);
        }
        setobj2s(val, v);
        return;
    }
    luaG_runerror(L, "loop in gettable");
}

void luaV_settable(lua_State* L, const TObject* t, TObject* key, const TObject* val) {
    for (int loop = 0; loop < MAXTAGLOOP; loop++) {
        const TObject* tm;
        if (ttistable(t)) {  // `t' is a table?
            Table* h = hvalue(t);
            TObject* oldval = luaH_set(L, h, key);  // do a primitive set
            if (!ttisnil(oldval) || (tm = fasttm(L, h->metatable, TM_NEWINDEX)) == NULL) {  // result is no nil? or no TM?
                setobj2t(oldval, val);
                return;
            }
            // else will try the tag method
        } else if (ttisnil(tm = luaT_gettmbyobj(L, t, TM_NEWINDEX))) {
            luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTM(L, tm, t, key, val);
            return;
        }
        t = tm;  // else repeat with `tm'
    }
    luaG_runerror(L, "loop in settable");
}

static int call_binTM(lua_State* L, const TObject* p1, const TObject* p2, StkId res, TMS event) {
    const TObject* tm = luaT_gettmbyobj(L, p1, event);  // try first operand
    if (ttisnil(tm)) tm = luaT_gettmbyobj(L, p2, event);  // try second operand
    if (!ttisfunction(tm)) return 0;
    callTMres(L, res, tm, p1, p2);
    return 1;
}

static const TObject* get_compTM(lua_State* L, Table* mt1, Table* mt2, TMS event) {
    const TObject* tm1 = fasttm(L, mt1, event);
    const TObject* tm2;
    if (tm1 == NULL) return NULL;  // no metamethod
    if (mt1 == mt2) return tm1;  // same metatables => same metamethods
    tm2 = fasttm(L, mt2, event);
    if (tm2 == NULL) return NULL;  // no metamethod
    if (luaO_rawequalObj(tm1, tm2)) return tm1;  // same metamethods?
    return NULL;
}

// Calls the comparison tag method tm on p1 and p2 and answers whether its
// result is true. The operands may lie in the stack: callTMres pushes them
// before the stack can grow, and leaves the result just above the top.
static int callcompTM(lua_State* L, const TObject* tm, const TObject* p1, const TObject* p2) {
    callTMres(L, L->top, tm, p1, p2);
    return !l_isfalse(L->top);
}

static int call_orderTM(lua_State* L, const TObject* p1, const TObject* p2, TMS event) {
    const TObject* tm1 = luaT_gettmbyobj(L, p1, event);
    const TObject* tm2;
    if (ttisnil(tm1)) return -1;  // no metamethod?
    tm2 = luaT_gettmbyobj(L, p2, event);
    if (!luaO_rawequalObj(tm1, tm2)) return -1;  // different metamethods?
    return callcompTM(L, tm1, p1, p2);
}

static int luaV_strcmp(const TString* ls, const TString* rs) {
    const char* l = getstr(ls);
    size_t ll = ls->tsv.len;
    const char* r = getstr(rs);
    size_t lr = rs->tsv.len;
    for (;;) {
        int temp = strcoll(l, r);
        if (temp != 0) return temp;
        // strings are equal up to a `\0'
        size_t len = strlen(l);  // index of first `\0' in both strings
        if (len == lr) return (len == ll) ? 0 : 1;  // r is finished?
        if (len == ll) return -1;  // l is finished: smaller than r (because r is not finished)
        // both strings longer than `len'; go on comparing (after the `\0')
        len++;
        l += len;
        ll -= len;
        r += len;
        lr -= len;
    }
}

int luaV_lessthan(lua_State* L, const TObject* l, const TObject* r) {
    int res;
    if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
    if (ttisnumber(l)) return nvalue(l) < nvalue(r);
    if (ttisstring(l)) return luaV_strcmp(tsvalue(l), tsvalue(r)) < 0;
    if ((res = call_orderTM(L, l, r, TM_LT)) != -1) return res;
    return luaG_ordererror(L, l, r);
}

int luaV_lessequal(lua_State* L, const TObject* l, const TObject* r) {
    int res;
    if (ttype(l) != ttype(r)) return luaG_ordererror(L, l, r);
    if (ttisnumber(l)) return nvalue(l) <= nvalue(r);
    if (ttisstring(l)) return luaV_strcmp(tsvalue(l), tsvalue(r)) <= 0;
    if ((res = call_orderTM(L, l, r, TM_LE)) != -1) return res;  // first try `le'
    if ((res = call_orderTM(L, r, l, TM_LT)) != -1) return !res;  // else try `lt'
    return luaG_ordererror(L, l, r);
}

int luaV_equalval(lua_State* L, const TObject* t1, const TObject* t2) {
    const TObject* tm;
    lua_assert(ttype(t1) == ttype(t2));
    switch (ttype(t1)) {
        case LUA_TNIL: return 1;
        case LUA_TNUMBER: return nvalue(t1) == nvalue(t2);
        case LUA_TBOOLEAN: return bvalue(t1) == bvalue(t2);  // true must be 1 !!
        case LUA_TLIGHTUSERDATA: return pvalue(t1) == pvalue(t2);
        case LUA_TUSERDATA: {
            if (uvalue(t1) == uvalue(t2)) return 1;
            tm = get_compTM(L, uvalue(t1)->uv.metatable, uvalue(t2)->uv.metatable, TM_EQ);
            break;  // will try TM
        }
        case LUA_TTABLE: {
            if (hvalue(t1) == hvalue(t2)) return 1;
            tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
            break;  // will try TM
        }
        default: return gcvalue(t1) == gcvalue(t2);
    }
    if (tm == NULL) return 0;  // no TM?
    return callcompTM(L, tm, t1, t2);
}

// Concatenation

#define towstring(L, o) ((ttype(o) == LUA_TWSTRING) || (luaV_towstring(L, o)))

#define isbytestringable(o) (ttisstring(o) || ttisnumber(o))

// The room a number's text takes at most (its "%.14g" text and a zero).
constexpr size_t kNumberTextRoom = 64;

// Appends the text of a string or number operand at `pos' of `buffer',
// which ends at `size' and has room for the text; answers the new end.
static size_t appendOperand(char* buffer, size_t pos, size_t size, const TObject* o) {
    if (ttisstring(o)) {
        size_t l = tsvalue(o)->tsv.len;
        if (l > 0) memcpy(buffer + pos, svalue(o), l);
        return pos + l;
    }
    if (size - pos >= kNumberTextRoom)  // written in place
        return pos + cast(size_t, luaO_num2str(buffer + pos, kNumberTextRoom, nvalue(o)));
    char text[kNumberTextRoom];
    size_t l = cast(size_t, luaO_num2str(text, sizeof(text), nvalue(o)));
    memcpy(buffer + pos, text, l);
    return pos + l;
}

static void concatBytes(lua_State* L, int total, int last) {
    do {
        StkId top = L->base + last + 1;
        int n = 2;  // number of elements handled in this pass (at least 2)
        if (!isbytestringable(top - 2) || !isbytestringable(top - 1)) {
            tostring(L, top - 2);  // a number operand reaches the tag method as a string
            if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT)) luaG_concaterror(L, top - 2, top - 1);
        } else if (ttisstring(top - 1) && tsvalue(top - 1)->tsv.len == 0) {  // if len=0, do nothing
            tostring(L, top - 2);
        } else {
            // at least two string values; get as many as possible, numbers
            // written straight into the buffer
            while (n < total && isbytestringable(top - n - 1)) n++;
            // The whole length first (a number's at most), and the buffer
            // made that size at once: a result up to the longest string
            // never asks for more than it needs.
            uint64_t tl = 0;
            for (int i = n; i > 0; i--) tl += ttisstring(top - i) ? tsvalue(top - i)->tsv.len : kNumberTextRoom;
            if (tl > kMaxStringLength) {  // the numbers' exact texts decide
                char text[kNumberTextRoom];
                tl = 0;
                for (int i = n; i > 0; i--)
                    tl += ttisstring(top - i) ? tsvalue(top - i)->tsv.len
                                              : cast(size_t, luaO_num2str(text, sizeof(text), nvalue(top - i)));
                if (tl > MAX_SIZET) luaG_runerror(L, "string size overflow");
                if (tl > kMaxStringLength) luaM_realloc(L, NULL, 0, MAX_SIZET);  // the result's block is too big
            }
            const size_t size = cast(size_t, tl);
            char* buffer = luaZ_openspace(L, &G(L)->buff, size);
            size_t pos = 0;
            for (int i = n; i > 0; i--) pos = appendOperand(buffer, pos, size, top - i);
            setsvalue2s(top - n, luaS_newlstr(L, buffer, pos));
        }
        total -= n - 1;  // got `n' strings to create 1 new
        last -= n - 1;
    } while (total > 1);  // repeat until only 1 result left
}

static void concatWide(lua_State* L, int total, int last) {
    do {
        StkId top = L->base + last + 1;
        int n = 2;  // number of elements handled in this pass (at least 2)
        if (!towstring(L, top - 2) || !towstring(L, top - 1)) {
            if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT)) luaG_concaterror(L, top - 2, top - 1);
        } else if (tsvalue(top - 1)->tsv.len > 0) {  // if len=0, do nothing
            uint64_t tl = cast(uint64_t, tsvalue(top - 1)->tsv.len) + cast(uint64_t, tsvalue(top - 2)->tsv.len);
            while (n < total && towstring(L, top - n - 1)) {  // collect total length
                tl += tsvalue(top - n - 1)->tsv.len;
                n++;
            }
            if (tl > MAX_SIZET / 2) luaG_runerror(L, "string size overflow");
            lua_WChar* buffer =
                reinterpret_cast<lua_WChar*>(luaZ_openspace(L, &G(L)->buff, cast(size_t, tl) * sizeof(lua_WChar)));
            size_t pos = 0;
            for (int i = n; i > 0; i--) {  // concat all strings
                size_t l = tsvalue(top - i)->tsv.len;
                if (l) memcpy(buffer + pos, wsvalue(top - i), l * sizeof(lua_WChar));
                pos += l;
            }
            setwsvalue(top - n, luaS_newlwstr(L, buffer, pos));
        }
        total -= n - 1;  // got `n' strings to create 1 new
        last -= n - 1;
    } while (total > 1);  // repeat until only 1 result left
}

void luaV_concat(lua_State* L, int total, int last) {
    // The last string operand (byte or wide) decides the kind of the result.
    StkId top = L->base + last + 1;
    bool wide = false;
    for (int i = 1; i <= total; i++) {
        int tt = ttype(top - i);
        if (tt == LUA_TSTRING) break;
        if (tt == LUA_TWSTRING) {
            wide = true;
            break;
        }
    }
    if (wide) concatWide(L, total, last);
    else concatBytes(L, total, last);
}

// Arithmetic

// The 32 low bits of a number truncated toward zero to a 64-bit integer;
// NaN and values out of that range give 0.
static inline uint32_t tobits(lua_Number d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    return cast(uint32_t, cast(uint64_t, cast(int64_t, d)));
}

static inline lua_Number bitwise(OpCode op, lua_Number x, lua_Number y) {
    uint32_t a = tobits(x);
    uint32_t b = tobits(y);
    uint32_t r;
    switch (op) {
        case OP_BAND: r = a & b; break;
        case OP_BOR: r = a | b; break;
        case OP_SHL: r = a << (b & 31); break;
        case OP_SHR: r = a >> (b & 31); break;
        default: r = a ^ b; break;  // OP_POW on two numbers
    }
    return cast(lua_Number, r);
}

// The slow paths of the interpreter stay out of line: their temporaries would
// otherwise widen the interpreter's native frame, which every nested resume
// and call from C pays for.
[[gnu::noinline]] static void Arith(lua_State* L, StkId ra, const TObject* rb, const TObject* rc, TMS op) {
    TObject tempb, tempc;
    const TObject *b, *c;
    if ((b = luaV_tonumber(rb, &tempb)) != NULL && (c = luaV_tonumber(rc, &tempc)) != NULL) {
        switch (op) {
            case TM_ADD: setnvalue(ra, nvalue(b) + nvalue(c)); break;
            case TM_SUB: setnvalue(ra, nvalue(b) - nvalue(c)); break;
            case TM_MUL: setnvalue(ra, nvalue(b) * nvalue(c)); break;
            case TM_DIV: setnvalue(ra, nvalue(b) / nvalue(c)); break;
            case TM_POW: {
                const TObject* f = luaH_getstr(hvalue(gt(L)), G(L)->tmname[TM_POW]);
                if (!ttisfunction(f)) luaG_runerror(L, "`__pow' (`^' operator) is not a function");
                callTMres(L, ra, f, b, c);
                break;
            }
            default: lua_assert(0); break;
        }
    } else if (!call_binTM(L, rb, rc, ra, op)) {
        luaG_aritherror(L, rb, rc);
    }
}

// Some macros for common tasks in `luaV_execute'

#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
#define RKB(i) ((GETARG_B(i) < MAXSTACK) ? RB(i) : k + GETARG_B(i) - MAXSTACK)
#define RC(i) (base + GETARG_C(i))
#define RKC(i) ((GETARG_C(i) < MAXSTACK) ? RC(i) : k + GETARG_C(i) - MAXSTACK)
#define KBx(i) (k + GETARG_Bx(i))
// The constant operands of the variants, known to be constants.
#define KB(i) (k + (GETARG_B(i) - MAXSTACK))
#define KC(i) (k + (GETARG_C(i) - MAXSTACK))

// A jump; a backward one (every loop makes one) first takes a pending
// interrupt request, so that code that never ends can still be stopped (code
// without loops runs on only by calls, and luaD_precall takes it there).
#define dojump(pc, i)                                                                                  \
    {                                                                                                  \
        const int offset_ = (i);                                                                       \
        if (offset_ < 0 && G(L)->interruptrequest.load(std::memory_order_relaxed) != 0) [[unlikely]] { \
            Protect(luaG_interrupt(L));                                                                \
        }                                                                                              \
        (pc) += offset_;                                                                               \
    }

// The position of the running function is kept in a register; it is stored
// in its call info before anything that may call out, raise an error or run
// the collector, and the stack base is reloaded afterwards (the stack may
// have moved).
#define savepc() (L->ci->u.l.savedpc = pc)

// Fetches the next instruction and jumps to its code through `disp': the
// table of the instructions' code, or, while a count or line hook is set, a
// table that sends every instruction to vm_hook first. The hooks change only
// while something runs outside this loop, so `disp' is chosen again after
// every call out (Protect, calls and returns, the hooks themselves).
#define vmnext()                                                                 \
    do {                                                                         \
        i = *pc++;                                                               \
        ra = RA(i);                                                              \
        lua_assert(L->ci->state & CI_HASFRAME);                                  \
        lua_assert(base == L->ci->base && base == L->base);                      \
        lua_assert(L->top <= L->stack + L->stacksize && L->top >= base);         \
        goto* disp[GET_OPCODE(i)];                                               \
    } while (0)
#define choosedisp() \
    (disp = (L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT)) ? hooktable : jumptable)
#define VM_INVALID5 &&vm_invalid, &&vm_invalid, &&vm_invalid, &&vm_invalid, &&vm_invalid,
#define VM_INVALID2 &&vm_invalid, &&vm_invalid,
#define VM_HOOK8 &&vm_hook, &&vm_hook, &&vm_hook, &&vm_hook, &&vm_hook, &&vm_hook, &&vm_hook, &&vm_hook,
#define Protect(x) \
    { \
        savepc(); \
        x; \
        base = L->base; \
        choosedisp(); \
    }

// Array size of a new table from the floating byte B, kept within what a
// table can hold (larger requests fail in the table itself).
// Whether a number is an int key (what luai_numisint answers, without an
// out-parameter that would take a slot in the interpreter's frame).
static inline bool numberIsInt(lua_Number d) {
    return d > -2147483649.0 && d < 2147483648.0 && static_cast<lua_Number>(static_cast<int>(d)) == d;
}

// Unary minus of anything but a number: a string that reads as a number, or
// the `__unm' tag method.
[[gnu::noinline]] static void negateOther(lua_State* L, StkId ra, const TObject* rb) {
    TObject temp;
    const TObject* n = rb;
    if (tonumber(n, &temp)) {
        setnvalue(ra, -nvalue(n));
    } else {
        setnilvalue(&temp);
        if (!call_binTM(L, rb, &temp, ra, TM_UNM)) luaG_aritherror(L, rb, &temp);
    }
}

static inline int newtableArraySize(int b) {
    int e = b >> 3;
    if (e > 24) return 1 << 25;
    return (b & 7) << e;
}

// The variant of a standard arithmetic or comparison instruction for the kinds
// of its operands, or the instruction itself where there is none.
static Instruction specialised(const Proto* p, Instruction i) {
    OpCode op = GET_OPCODE(i);
    if (op == OP_RETURN && GETARG_B(i) == 2 && p->sizep == 0) {
        SET_OPCODE(i, OP_RETURN_1);
        return i;
    }
    if (op == OP_CALL && GETARG_C(i) == 2) {
        SET_OPCODE(i, OP_CALL_1);
        return i;
    }
    if (op != OP_ADD && op != OP_SUB && op != OP_MUL && op != OP_DIV && op != OP_EQ && op != OP_LT && op != OP_LE) {
        return i;
    }
    int b = GETARG_B(i);
    int c = GETARG_C(i);
    bool rb = b < MAXSTACK;
    bool rc = c < MAXSTACK;
    bool nb = !rb && ttisnumber(&p->k[b - MAXSTACK]);  // a number constant
    bool nc = !rc && ttisnumber(&p->k[c - MAXSTACK]);
    int x = -1;
    switch (op) {
        case OP_ADD: x = (rb && rc) ? OP_ADD_RR : (rb && nc) ? OP_ADD_RK : -1; break;
        case OP_SUB: x = (rb && rc) ? OP_SUB_RR : (rb && nc) ? OP_SUB_RK : -1; break;
        case OP_MUL: x = (rb && rc) ? OP_MUL_RR : (rb && nc) ? OP_MUL_RK : -1; break;
        case OP_DIV: x = (rb && rc) ? OP_DIV_RR : (rb && nc) ? OP_DIV_RK : -1; break;
        case OP_EQ: x = (rb && rc) ? OP_EQ_RR : rb ? OP_EQ_RK : -1; break;
        case OP_LT: x = (rb && rc) ? OP_LT_RR : (rb && nc) ? OP_LT_RK : (nb && rc) ? OP_LT_KR : -1; break;
        case OP_LE: x = (rb && rc) ? OP_LE_RR : (rb && nc) ? OP_LE_RK : (nb && rc) ? OP_LE_KR : -1; break;
        default: break;
    }
    if (x < 0) return i;
    SET_OPCODE(i, x);
    return i;
}

void luaV_specialise(Proto* p) {
    for (int pc = 0; pc < p->sizecode; pc++) p->code[pc] = specialised(p, p->code[pc]);
    for (int n = 0; n < p->sizep; n++) luaV_specialise(p->p[n]);
}

StkId luaV_execute(lua_State* L) {
    LClosure* cl;
    TObject* k;
    StkId base;
    const Instruction* pc;
    static const void* const jumptable[64] = {
#define LUA_OPCODE_LABEL(name, t, b, bk, ck, sa, k, mode) &&vm_OP_##name,
        LUA_OPCODE_LIST(LUA_OPCODE_LABEL)
#undef LUA_OPCODE_LABEL
#define LUA_XOPCODE_LABEL(name, std) &&vm_OP_##name,
        LUA_XOPCODE_LIST(LUA_XOPCODE_LABEL)
#undef LUA_XOPCODE_LABEL
        VM_INVALID5 VM_INVALID2};
    static_assert(OP_XEND + 7 == 64, "every 6-bit opcode has an entry");
    static const void* const hooktable[64] = {VM_HOOK8 VM_HOOK8 VM_HOOK8 VM_HOOK8 VM_HOOK8 VM_HOOK8 VM_HOOK8 VM_HOOK8};
    const void* const* disp;
    Instruction i;
    StkId ra;
callentry:  // entry point when calling new functions
    if (L->hookmask & LUA_MASKCALL) luaD_callhook(L, LUA_HOOKCALL, -1);
retentry:  // entry point when returning to old functions
    lua_assert(L->ci->state == CI_SAVEDPC || (L->ci->state & ~CI_CALLONE) == (CI_SAVEDPC | CI_CALLING));
    L->ci->state = CI_HASFRAME;  // activate frame
    pc = L->ci->u.l.savedpc;
    base = L->base;
    cl = &L->ci->func->l;
    k = cl->p->k;
    choosedisp();
    // Main loop of the interpreter: every instruction ends by fetching and
    // jumping to the next one itself (vmnext), so that each has its own
    // indirect jump, which predicts far better than one shared jump.
    vmnext();
vm_hook:  // count or line hook set: run it before the fetched instruction
    if (!(L->hookmask & (LUA_MASKLINE | LUA_MASKCOUNT))) {
        disp = jumptable;  // the hook is gone
    } else if (--L->hookcount == 0 || L->hookmask & LUA_MASKLINE) {
        traceexec(L, pc);
        if (L->ci->state & CI_YIELD) {  // did hook yield?
            L->ci->u.l.savedpc = pc - 1;
            L->ci->state = CI_YIELD | CI_SAVEDPC;
            return NULL;
        }
        base = L->base;
        choosedisp();
    }
    ra = RA(i);
    goto* jumptable[GET_OPCODE(i)];
    vm_OP_MOVE: {
        setobjs2s(ra, RB(i));
        vmnext();
    }
    vm_OP_LOADK: {
        setobj2s(ra, KBx(i));
        vmnext();
    }
    vm_OP_LOADBOOL: {
        setbvalue(ra, GETARG_B(i));
        if (GETARG_C(i)) pc++;  // skip next instruction (if C)
        vmnext();
    }
    vm_OP_LOADNIL: {
        TObject* rb = RB(i);
        do {
            setnilvalue(rb--);
        } while (rb >= ra);
        vmnext();
    }
    vm_OP_GETUPVAL: {
        int b = GETARG_B(i);
        setobj2s(ra, cl->upvals[b]->v);
        vmnext();
    }
    vm_OP_GETGLOBAL: {
        TObject* rb = KBx(i);
        lua_assert(ttisstring(rb) && ttistable(&cl->g));
        const TObject* v = luaH_getstr(hvalue(&cl->g), tsvalue(rb));
        if (!ttisnil(v)) {
            setobj2s(ra, v);
        } else {
            Protect(finishget(L, &cl->g, rb, ra, true));
        }
        vmnext();
    }
    vm_OP_GETTABLE: {
        StkId rb = RB(i);
        TObject* rc = RKC(i);
        if (ttistable(rb)) {
            Table* h = hvalue(rb);
            const TObject* v;
            if (ttisstring(rc)) {
                v = luaH_getstr(h, tsvalue(rc));
            } else if (ttisnumber(rc)) {
                v = numberIsInt(nvalue(rc)) ? luaH_getnum(h, static_cast<int>(nvalue(rc))) : luaH_get(h, rc);
            } else {
                v = luaH_get(h, rc);
            }
            if (!ttisnil(v)) {
                setobj2s(ra, v);
                vmnext();
            }
            if (ttisstring(rc) && GETARG_C(i) >= MAXSTACK) {  // a field name: as OP_SELF
                IndexCache* c = cl->p->icache;
                if (c != NULL) {
                    c += pc - 1 - cl->p->code;
                    if (c->mt == h->metatable && c->stamp == G(L)->cachestamp) {
                        setobj2s(ra, &c->value);
                        vmnext();
                    }
                }
                Protect(indexchain(L, rb, rc, ra, cacheentry(L, cl->p, pc)));
                vmnext();
            }
            Protect(finishget(L, rb, rc, ra, true));
            vmnext();
        }
        Protect(luaV_gettable(L, rb, rc, ra));
        vmnext();
    }
    vm_OP_SETGLOBAL: {
        lua_assert(ttisstring(KBx(i)) && ttistable(&cl->g));
        Table* h = hvalue(&cl->g);
        TObject* slot = const_cast<TObject*>(luaH_getstr(h, tsvalue(KBx(i))));
        if (!ttisnil(slot)) {  // an existing global: store it at once
            setobj2t(slot, ra);
            luaH_written(L, h);
        } else {
            Protect(luaV_settable(L, &cl->g, KBx(i), ra));
        }
        vmnext();
    }
    vm_OP_SETUPVAL: {
        UpVal* uv = cl->upvals[GETARG_B(i)];
        setobj(uv->v, ra);
        vmnext();
    }
    vm_OP_SETTABLE: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        if (ttistable(ra)) {  // fast path: an existing slot
            Table* h = hvalue(ra);
            TObject* slot = NULL;
            if (ttisstring(rb)) {
                slot = const_cast<TObject*>(luaH_getstr(h, tsvalue(rb)));
            } else if (ttisnumber(rb)) {
                if (numberIsInt(nvalue(rb))) slot = const_cast<TObject*>(luaH_getnum(h, static_cast<int>(nvalue(rb))));
            }
            if (slot != NULL && !ttisnil(slot)) {
                setobj2t(slot, rc);
                luaH_written(L, h);
                vmnext();
            }
        }
        Protect(luaV_settable(L, ra, rb, rc));
        vmnext();
    }
    vm_OP_NEWTABLE: {
        int b = newtableArraySize(GETARG_B(i));
        int c = GETARG_C(i);
        Protect(Table* t = luaH_new(L, b, c); t->weakbymeta = 1; sethvalue(ra, t); luaC_checkGC(L));
        vmnext();
    }
    vm_OP_SELF: {
        StkId rb = RB(i);
        TObject* rc = RKC(i);
        setobjs2s(ra + 1, rb);
        if (ttistable(rb) && ttisstring(rc)) {
            // The method is in the object's own table, or where this
            // instruction found it the last time (see IndexCache), or along
            // the chain of `__index' tables.
            Table* h = hvalue(ra + 1);
            const TObject* v = luaH_getstr(h, tsvalue(rc));
            if (!ttisnil(v)) {
                setobj2s(ra, v);
                vmnext();
            }
            IndexCache* c = cl->p->icache;
            if (c != NULL) {
                c += pc - 1 - cl->p->code;
                if (c->mt == h->metatable && c->stamp == G(L)->cachestamp) {
                    setobj2s(ra, &c->value);
                    vmnext();
                }
            }
            Protect(indexchain(L, ra + 1, rc, ra, GETARG_C(i) >= MAXSTACK ? cacheentry(L, cl->p, pc) : NULL));
            vmnext();
        }
        Protect(luaV_gettable(L, ra + 1, rc, ra));
        vmnext();
    }
    // Arithmetic, as the standard instruction (either operand a register or
    // a constant) and its variants (see lopcodes.h): `getb'/`getc' fetch the
    // operands as b and c, `numbers' tells whether the fast path applies (a
    // constant operand of a variant is a number already); anything else takes
    // the slow path, with its tag methods and coercions.
#define VM_ARITH_FORM(label, getb, getc, numbers, tm, expr)               \
    vm_OP_##label: {                                                      \
        TObject* b = getb(i);                                             \
        TObject* c = getc(i);                                             \
        if (numbers) {                                                    \
            lua_Number x = nvalue(b), y = nvalue(c);                      \
            setnvalue(ra, expr);                                          \
        } else {                                                          \
            Protect(Arith(L, ra, b, c, tm));                              \
        }                                                                 \
        vmnext();                                                         \
    }
#define VM_ARITH_FORMS(op, tm, expr)                                                  \
    VM_ARITH_FORM(op, RKB, RKC, ttisnumber(b) && ttisnumber(c), tm, expr)              \
    VM_ARITH_FORM(op##_RR, RB, RC, ttisnumber(b) && ttisnumber(c), tm, expr)           \
    VM_ARITH_FORM(op##_RK, RB, KC, ttisnumber(b), tm, expr)
    VM_ARITH_FORMS(ADD, TM_ADD, x + y)
    VM_ARITH_FORMS(SUB, TM_SUB, x - y)
    VM_ARITH_FORMS(MUL, TM_MUL, x * y)
    VM_ARITH_FORMS(DIV, TM_DIV, x / y)
#undef VM_ARITH_FORMS
#undef VM_ARITH_FORM
    vm_OP_BAND:
    vm_OP_BOR:
    vm_OP_SHL:
    vm_OP_SHR: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
            setnvalue(ra, bitwise(GET_OPCODE(i), nvalue(rb), nvalue(rc)));
        } else {
            savepc();
            luaG_aritherror(L, rb, rc);
        }
        vmnext();
    }
    vm_OP_POW: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        if (ttisnumber(rb) && ttisnumber(rc)) {
            setnvalue(ra, bitwise(OP_POW, nvalue(rb), nvalue(rc)));
        } else {
            Protect(Arith(L, ra, rb, rc, TM_POW));
        }
        vmnext();
    }
    vm_OP_UNM: {
        const TObject* rb = RB(i);
        if (ttisnumber(rb)) {
            setnvalue(ra, -nvalue(rb));
        } else {
            Protect(negateOther(L, ra, rb));
        }
        vmnext();
    }
    vm_OP_NOT: {
        int res = l_isfalse(RB(i));  // next assignment may change this value
        setbvalue(ra, res);
        vmnext();
    }
    vm_OP_CONCAT: {
        int b = GETARG_B(i);
        int c = GETARG_C(i);
        Protect(luaV_concat(L, c - b + 1, c));  // may change `base' (and `ra')
        setobjs2s(RA(i), base + b);
        Protect(luaC_checkGC(L));
        vmnext();
    }
    vm_OP_JMP: {
        dojump(pc, GETARG_sBx(i));
        vmnext();
    }
    vm_OP_EQ: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        int eq;
        if (ttype(rb) != ttype(rc)) eq = 0;
        else if (ttisnumber(rb)) eq = nvalue(rb) == nvalue(rc);
        else Protect(eq = luaV_equalval(L, rb, rc));
        if (eq != GETARG_A(i)) pc++;
        else dojump(pc, GETARG_sBx(*pc) + 1);
        vmnext();
    }
    vm_OP_LT: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        int res;
        if (ttisnumber(rb) && ttisnumber(rc)) res = nvalue(rb) < nvalue(rc);
        else Protect(res = luaV_lessthan(L, rb, rc));
        if (res != GETARG_A(i)) pc++;
        else dojump(pc, GETARG_sBx(*pc) + 1);
        vmnext();
    }
    vm_OP_LE: {
        TObject* rb = RKB(i);
        TObject* rc = RKC(i);
        int res;
        if (ttisnumber(rb) && ttisnumber(rc)) res = nvalue(rb) <= nvalue(rc);
        else Protect(res = luaV_lessequal(L, rb, rc));
        if (res != GETARG_A(i)) pc++;
        else dojump(pc, GETARG_sBx(*pc) + 1);
        vmnext();
    }
    // The variants of comparison (see lopcodes.h): RR both operands
    // registers, RK a register and a number constant (any constant for
    // EQ_RK), KR a number constant and a register. What is not a number
    // takes the standard instruction's slow path.
    // a comparison's result `res' against A: skip the jump that follows, or take it
#define VM_COMPARE_END(res)                          \
    {                                                \
        if ((res) != GETARG_A(i)) pc++;              \
        else dojump(pc, GETARG_sBx(*pc) + 1);        \
        vmnext();                                    \
    }
#define VM_ORDER_VARIANT(label, getb, getc, numbers, cmp, slow)  \
    vm_OP_##label: {                                             \
        TObject* b = getb(i);                                    \
        TObject* c = getc(i);                                    \
        int res;                                                 \
        if (numbers) res = nvalue(b) cmp nvalue(c);              \
        else Protect(res = slow(L, b, c));                       \
        VM_COMPARE_END(res)                                      \
    }
#define VM_ORDER_VARIANTS(op, cmp, slow)                                             \
    VM_ORDER_VARIANT(op##_RR, RB, RC, ttisnumber(b) && ttisnumber(c), cmp, slow)     \
    VM_ORDER_VARIANT(op##_RK, RB, KC, ttisnumber(b), cmp, slow)                      \
    VM_ORDER_VARIANT(op##_KR, KB, RC, ttisnumber(c), cmp, slow)
    VM_ORDER_VARIANTS(LT, <, luaV_lessthan)
    VM_ORDER_VARIANTS(LE, <=, luaV_lessequal)
#undef VM_ORDER_VARIANTS
#undef VM_ORDER_VARIANT
    vm_OP_EQ_RR: {
        TObject* rb = RB(i);
        TObject* rc = RC(i);
        int eq;
        if (ttype(rb) != ttype(rc)) eq = 0;
        else if (ttisnumber(rb)) eq = nvalue(rb) == nvalue(rc);
        else Protect(eq = luaV_equalval(L, rb, rc));
        VM_COMPARE_END(eq)
    }
    vm_OP_EQ_RK: {  // a constant is never a table or userdata: no tag method
        TObject* rb = RB(i);
        TObject* kc = KC(i);
        int eq;
        if (ttype(rb) != ttype(kc)) eq = 0;
        else if (ttisnumber(rb)) eq = nvalue(rb) == nvalue(kc);
        else eq = luaO_rawequalObj(rb, kc);
        VM_COMPARE_END(eq)
    }
#undef VM_COMPARE_END
    vm_OP_TEST: {
        TObject* rb = RB(i);
        if (l_isfalse(rb) == GETARG_C(i)) {
            pc++;
        } else {
            setobjs2s(ra, rb);
            dojump(pc, GETARG_sBx(*pc) + 1);
        }
        vmnext();
    }
    // A call of a Lua function with fixed parameters and room on the stack:
    // its frame is opened here and run by this same loop, and the caller's call
    // record takes `callerstate'. The registers past the parameters start as
    // nil, and so do missing arguments; extra arguments are dropped (cleared).
    // The clearing goes four at a time, at least once: up to four slots above
    // the new top are cleared too, which the room checked allows. Anything
    // else is left to vm_anycall, a pending interrupt request too (luaD_precall
    // takes it).
#define VM_LUACALL(callerstate)                                                             \
    if (ttisfunction(ra) && !clvalue(ra)->c.isC) {                                          \
        LClosure* ncl = &clvalue(ra)->l;                                                    \
        Proto* p = ncl->p;                                                                  \
        StkId nbase = ra + 1;                                                               \
        StkId ntop = nbase + p->maxstacksize;                                               \
        CallInfo* ci = L->ci;                                                               \
        if (!p->is_vararg && ci + 1 != L->end_ci && ntop < L->stack_last) [[likely]] {      \
            if (luaG_interruptpending(L)) [[unlikely]] {                                   \
                goto vm_anycall;                                                            \
            }                                                                               \
            int nargs = GETARG_B(i) - 1; /* -1: up to the top */                            \
            if (nargs < 0) [[unlikely]] {                                                   \
                nargs = L->top < nbase ? 0 : cast(int, L->top - nbase);                     \
            }                                                                               \
            StkId clear = nbase + (nargs < p->numparams ? nargs : p->numparams);            \
            savepc(); /* where to return to (and for errors and hooks) */                   \
            ci->state = (callerstate);                                                      \
            CallInfo* nci = ci + 1;                                                         \
            L->ci = nci;                                                                    \
            nci->func = reinterpret_cast<Closure*>(ncl);                                    \
            L->base = nci->base = nbase;                                                    \
            L->top = nci->top = ntop;                                                       \
            nci->u.l.savedpc = p->code; /* starting point */                                \
            nci->state = CI_HASFRAME; /* as it runs without a call hook */                  \
            nci->tailcalls = 0;                                                             \
            do {                                                                            \
                setnilvalue(clear);                                                         \
                setnilvalue(clear + 1);                                                     \
                setnilvalue(clear + 2);                                                     \
                setnilvalue(clear + 3);                                                     \
                clear += 4;                                                                 \
            } while (clear < ntop);                                                         \
            if (L->hookmask & LUA_MASKCALL) [[unlikely]] {                                  \
                nci->state = CI_SAVEDPC;                                                    \
                goto callentry;                                                             \
            }                                                                               \
            /* no call hook: run the new frame from what is at hand */                      \
            cl = ncl;                                                                       \
            pc = p->code;                                                                   \
            base = nbase;                                                                   \
            k = p->k;                                                                       \
            vmnext();                                                                       \
        }                                                                                   \
    }                                                                                       \
    goto vm_anycall;
    vm_OP_CALL_1:
        VM_LUACALL(CI_SAVEDPC | CI_CALLING | CI_CALLONE)
    vm_OP_CALL:
        VM_LUACALL(CI_SAVEDPC | CI_CALLING)
#undef VM_LUACALL
    vm_OP_TAILCALL:
    vm_anycall: {  // any call but one of a Lua function opened above
        StkId firstResult;
        int b = GETARG_B(i);
        int nresults;
        savepc();  // save `pc' to return later (and for errors and hooks)
        if (b != 0) L->top = ra + b;  // else previous instruction set top
        nresults = GETARG_C(i) - 1;
        firstResult = luaD_precall(L, ra);
        if (firstResult) {
            if (firstResult > L->top) {  // yield?
                lua_assert(L->ci->state == (CI_C | CI_YIELD));
                (L->ci - 1)->state = CI_SAVEDPC;
                return NULL;
            }
            // it was a C function (`precall' called it); adjust results. Its
            // return hook runs here, and a hook that it (or the function
            // itself) sets applies from the next instruction on.
            luaD_poscall(L, nresults, firstResult);
            if (nresults >= 0) L->top = L->ci->top;
            base = L->base;
            choosedisp();
        } else {  // it is a Lua function
            if (GET_OPCODE(i) != OP_TAILCALL) {  // regular call?
                (L->ci - 1)->state = (CI_SAVEDPC | CI_CALLING);
            } else {  // tail call: put new frame in place of previous one
                int aux;
                base = (L->ci - 1)->base;  // `luaD_precall' may change the stack
                ra = RA(i);
                if (L->openupvaltop >= base) luaF_close(L, base);
                for (aux = 0; ra + aux < L->top; aux++) setobjs2s(base + aux - 1, ra + aux);  // move frame down
                (L->ci - 1)->top = L->top = base + aux;  // correct top
                lua_assert(L->ci->state & CI_SAVEDPC);
                (L->ci - 1)->u.l.savedpc = L->ci->u.l.savedpc;
                (L->ci - 1)->func = L->ci->func;
                (L->ci - 1)->tailcalls++;  // one more call lost
                (L->ci - 1)->state = CI_SAVEDPC;
                L->ci--;  // remove new frame
                L->base = L->ci->base;
            }
            goto callentry;
        }
        vmnext();
    }
    vm_OP_RETURN: {
        CallInfo* ci = L->ci - 1;  // previous function frame
        int b = GETARG_B(i);
        lua_assert(L->ci->state & CI_HASFRAME);
        if (L->openupvaltop >= base) luaF_close(L, base);
        if ((ci->state & CI_CALLING) && !(L->hookmask & LUA_MASKRET)) [[likely]] {
            // The caller runs in this loop too: move the results into place
            // and run it on from what is at hand. The returning frame's call
            // record is dead from here on, and nothing reads it again.
            lua_assert(ci->state & CI_SAVEDPC);
            const Instruction* cpc = ci->u.l.savedpc;
            lua_assert(GET_OPCODE(luaP_standard(*(cpc - 1))) == OP_CALL);
            int nresults = GETARG_C(*(cpc - 1)) - 1;
            StkId res = base - 1;
            if (b == 2 && nresults == 1) {  // one result, one wanted
                setobjs2s(res, ra);
                res++;
            } else {
                StkId top = (b != 0) ? ra + b - 1 : L->top;
                int wanted = nresults;
                while (wanted != 0 && ra < top) {
                    setobjs2s(res++, ra++);
                    wanted--;
                }
                while (wanted-- > 0) setnilvalue(res++);
            }
            L->ci = ci;
            base = ci->base;
            L->base = base;
            L->top = nresults >= 0 ? ci->top : res;
            ci->state = CI_HASFRAME;
            pc = cpc;
            cl = &ci->func->l;
            k = cl->p->k;
            vmnext();
        }
        if (b != 0) L->top = ra + b - 1;
        L->ci->state = CI_SAVEDPC;  // deactivate current function
        L->ci->u.l.savedpc = pc;
        // previous function was running `here'?
        if (!(ci->state & CI_CALLING)) return ra;  // no: return
        // yes: a return hook runs first, then the caller continues
        lua_assert(ci->state & CI_SAVEDPC);
        lua_assert(GET_OPCODE(luaP_standard(*(ci->u.l.savedpc - 1))) == OP_CALL);
        int nresults = GETARG_C(*(ci->u.l.savedpc - 1)) - 1;
        luaD_poscall(L, nresults, ra);
        if (nresults >= 0) L->top = L->ci->top;
        goto retentry;
    }
    vm_OP_RETURN_1: {  // one value from a function that makes no closures
        CallInfo* ci = L->ci - 1;  // previous function frame
        // The caller runs in this loop and wants one result, and no upvalue is
        // open in this frame: as OP_RETURN. A function that makes no closures
        // opens none of its own, but a damaged chunk may call with the
        // function register below a local that the caller's closure captured;
        // that upvalue then lies in this frame, and OP_RETURN closes it.
        lua_assert(L->openupvaltop == luaF_highestopen(L));
        if ((ci->state & CI_CALLONE) && !(L->hookmask & LUA_MASKRET) && L->openupvaltop < base) [[likely]] {
            const Instruction* cpc = ci->u.l.savedpc;
            lua_assert(GET_OPCODE(*(cpc - 1)) == OP_CALL_1 && (ci->state & CI_CALLING));
            setobjs2s(base - 1, ra);
            L->ci = ci;
            base = ci->base;
            L->base = base;
            L->top = ci->top;
            ci->state = CI_HASFRAME;
            pc = cpc;
            cl = &ci->func->l;
            k = cl->p->k;
            vmnext();
        }
        goto vm_OP_RETURN;
    }
    vm_OP_FORLOOP: {
        lua_Number step, idx, limit;
        const TObject* plimit = ra + 1;
        const TObject* pstep = ra + 2;
        if (!ttisnumber(ra)) {
            savepc();
            luaG_runerror(L, "`for' initial value must be a number");
        }
        if (!tonumber(plimit, ra + 1)) {
            savepc();
            luaG_runerror(L, "`for' limit must be a number");
        }
        if (!tonumber(pstep, ra + 2)) {
            savepc();
            luaG_runerror(L, "`for' step must be a number");
        }
        step = nvalue(pstep);
        idx = nvalue(ra) + step;  // increment index
        limit = nvalue(plimit);
        if (step > 0 ? idx <= limit : idx >= limit) {
            chgnvalue(ra, idx);  // update index
            dojump(pc, GETARG_sBx(i));  // jump back
        }
        vmnext();
    }
    vm_OP_TFORLOOP: {
        int nvar = GETARG_C(i) + 1;
        StkId cb = ra + nvar + 2;
        setobjs2s(cb, ra);
        setobjs2s(cb + 1, ra + 1);
        setobjs2s(cb + 2, ra + 2);
        L->top = cb + 3;  // func. + 2 args (state and index)
        Protect(luaD_call(L, cb, nvar));
        L->top = L->ci->top;
        ra = RA(i) + 2;  // final position of first result
        cb = ra + nvar;
        do {  // move results to proper positions
            nvar--;
            setobjs2s(ra + nvar, cb + nvar);
        } while (nvar > 0);
        if (ttisnil(ra)) pc++;  // break loop? skip jump
        else dojump(pc, GETARG_sBx(*pc) + 1);  // jump back
        vmnext();
    }
    vm_OP_TFORPREP: {  // for compatibility only
        if (ttistable(ra)) {
            setobjs2s(ra + 1, ra);
            Protect(TString* next = luaS_newliteral(L, "next");
                    setobj2s(RA(i), luaH_getstr(hvalue(gt(L)), next)));
        }
        dojump(pc, GETARG_sBx(i));
        vmnext();
    }
    vm_OP_SETLIST:
    vm_OP_SETLISTO: {
        int bc;
        int n;
        Table* h;
        if (!ttistable(ra)) {
            savepc();
            luaG_typeerror(L, ra, "index");
        }
        h = hvalue(ra);
        bc = GETARG_Bx(i);
        if (GET_OPCODE(i) == OP_SETLIST) {
            n = (bc & (LFIELDS_PER_FLUSH - 1)) + 1;
        } else {
            n = cast(int, L->top - ra) - 1;
            L->top = L->ci->top;
        }
        bc &= ~(LFIELDS_PER_FLUSH - 1);  // bc = bc - bc%FPF
        savepc();
        for (; n > 0; n--) setobj2t(luaH_setnum(L, h, bc + n), ra + n);
        vmnext();
    }
    vm_OP_CLOSE: {
        luaF_close(L, ra);
        vmnext();
    }
    vm_OP_CLOSURE: {
        Proto* p;
        Closure* ncl;
        int nup, j;
        p = cl->p->p[GETARG_Bx(i)];
        nup = p->nups;
        savepc();
        ncl = luaF_newLclosure(L, nup, &cl->g);
        ncl->l.p = p;
        for (j = 0; j < nup; j++, pc++) {
            if (GET_OPCODE(*pc) == OP_GETUPVAL) {
                ncl->l.upvals[j] = cl->upvals[GETARG_B(*pc)];
            } else {
                lua_assert(GET_OPCODE(*pc) == OP_MOVE);
                ncl->l.upvals[j] = luaF_findupval(L, base + GETARG_B(*pc));
            }
        }
        setclvalue(ra, ncl);
        Protect(luaC_checkGC(L));
        vmnext();
    }
vm_invalid:  // not an instruction (the code checker lets none through)
    lua_assert(0);
    vmnext();
}

}  // namespace lua