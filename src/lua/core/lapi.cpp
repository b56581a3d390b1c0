// The C interface: stack access, values, tables, calls, loading and dumping.
#include "lua/core/lapi.h"

#include <cstring>

#include "lua/core/ldebug.h"
#include "lua/core/ldo.h"
#include "lua/core/lfunc.h"
#include "lua/core/lgc.h"
#include "lua/core/lmem.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"
#include "lua/core/ltm.h"
#include "lua/core/lundump.h"
#include "lua/core/lvm.h"
#include "lua/lua.h"
#include "lua/luaerrorplace.h"
#include "lua/luainterrupt.h"

namespace lua {

// L goes unused in the expansion, and o becomes whatever lua_assert makes of it, so a condition
// passed here must have no side effects.
#define api_check(L, o) lua_assert(o)
#define api_checknelems(L, n) api_check(L, (n) <= (L->top - L->base))

// Every push makes room for its slot first, so that C functions may push
// beyond the slots they were guaranteed. Values must be computed after this.
#define api_grow(L) luaD_checkstack(L, 1)
// Only moves the pointer. The slot must already be reserved by api_grow and hold its value.
#define api_incr_top(L) (L->top++)

// Resolves an index below LUA_REGISTRYREFBASE: the registry's integer key.
static TObject* refindex(lua_State* L, int idx) {
    // An index of LUA_REGISTRYREFBASE - 5 gives key 5. The result is meant for reading;
    // lua_replace stores through luaH_setnum instead, which can create the key.
    int key = LUA_REGISTRYREFBASE - idx;
    return const_cast<TObject*>(luaH_getnum(hvalue(registry(L)), key));
}

// Resolves every index that is not positive. Ordinary negative indices count back from the top;
// below them come the registry, the globals, the upvalues of the running C function and finally
// the numbered registry slots, and the tests rely on that order.
static TObject* negindex(lua_State* L, int idx) {
    if (idx > LUA_REGISTRYINDEX) {
        api_check(L, idx != 0 && -idx <= L->top - L->base);
        // Index -1 is top - 1, the value pushed last. The result moves with top, so callers
        // resolve an index before they pop anything.
        return L->top + idx;
    }
    switch (idx) {  // pseudo-indices
        case LUA_REGISTRYINDEX: return registry(L);
        case LUA_GLOBALSINDEX: return gt(L);
        default: {
            if (idx < LUA_REGISTRYREFBASE) return refindex(L, idx);
            Closure* func = L->ci->func;
            // Turns the pseudo-index into a 1-based upvalue number: LUA_GLOBALSINDEX - 1 becomes 1
            // and selects upvalue[0]. A number beyond nupvalues, or a running function that is not
            // a C function, yields NULL.
            idx = LUA_GLOBALSINDEX - idx;
            if (func == NULL || !func->c.isC) return NULL;
            return (idx <= func->c.nupvalues) ? &func->c.upvalue[idx - 1] : NULL;
        }
    }
}

// For callers that need an existing value. Where negindex finds none, the shared nil object stands
// in, so code that writes through the result must first compare it with luaO_nilobject, as
// lua_replace does.
static TObject* luaA_index(lua_State* L, int idx) {
    if (idx > 0) {
        api_check(L, idx <= L->top - L->base);
        return L->base + idx - 1;
    }
    TObject* o = negindex(L, idx);
    api_check(L, o != NULL);
    return o ? o : const_cast<TObject*>(luaO_nilobject);
}

// For queries that may name an absent value: a positive index at or past top gives NULL, which
// callers report as none, false or zero. The pointer limit checked is stack_last, not top, so
// asking beyond the last argument is legal.
static TObject* luaA_indexAcceptable(lua_State* L, int idx) {
    if (idx > 0) {
        TObject* o = L->base + (idx - 1);
        api_check(L, idx <= L->stack_last - L->base);
        if (o >= L->top) return NULL;
        return o;
    }
    return negindex(L, idx);
}

// The value is written before incr_top runs, so the slot at top must already be free for use.
void luaA_pushobject(lua_State* L, const TObject* o) {
    setobj2s(L->top, o);
    incr_top(L);
}

}  // namespace lua

using namespace lua;

// The handler lives in the global state, so a change applies to every thread that shares it. The
// old one is returned so that the caller can restore it.
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}

int lua_checkstack(lua_State* L, int size) {
    int res;
    // The limit counts the slots of the current frame, from base, including those already in use.
    if ((L->top - L->base + size) > LUA_MAXCSTACK) {
        res = 0;  // stack overflow
    } else {
        luaD_checkstack(L, size);
        // Raises the frame's own limit to cover the promised slots. L->top is read again here
        // because luaD_checkstack may have moved the stack.
        if (L->ci->top < L->top + size) L->ci->top = L->top + size;
        res = 1;
    }
    return res;
}

void lua_xmove(lua_State* from, lua_State* to, int n) {
    api_checknelems(from, n);
    // Lowering top first makes from->top + i run from the deepest moved value upward, so the
    // values arrive in their original order. The popped slots keep their contents until they are
    // copied.
    from->top -= n;
    for (int i = 0; i < n; i++) {
        api_grow(to);
        setobj2s(to->top, from->top + i);
        api_incr_top(to);
    }
}

lua_State* lua_newthread(lua_State* L) {
    lua_State* L1;
    // Collecting before the thread is created means that it cannot be swept before the stack
    // refers to it. Afterwards it lives only as long as something reachable refers to it.
    luaC_checkGC(L);
    api_grow(L);
    L1 = luaE_newthread(L);
    setthvalue(L->top, L1);
    api_incr_top(L);
    return L1;
}

// Basic stack manipulation

int lua_gettop(lua_State* L) { return cast(int, L->top - L->base); }

void lua_settop(lua_State* L, int idx) {
    if (idx >= 0) {
        if (L->base + idx > L->stack_last) {
            // Asks for the missing slots plus one: with 3 values and idx 10 that is 7 + 1 = 8.
            luaD_checkstack(L, cast(int, L->base + idx - L->top) + 1);
        }
        while (L->top < L->base + idx) setnilvalue(L->top++);
        // Does the work when the stack shrinks; after growing, the loop has already brought top
        // here.
        L->top = L->base + idx;
    } else {
        api_check(L, -(idx + 1) <= (L->top - L->base));
        // Index -1 leaves top alone and -3 drops two values.
        L->top += idx + 1;  // `subtract' index (index is negative)
    }
}

void lua_remove(lua_State* L, int idx) {
    // The index must name a real stack slot, since the loop walks from it up to top; a
    // pseudo-index points outside the stack.
    StkId p = luaA_index(L, idx);
    while (++p < L->top) setobjs2s(p - 1, p);
    L->top--;
}

void lua_insert(lua_State* L, int idx) {
    StkId p = luaA_index(L, idx);
    // Shifts from the top down so that nothing is overwritten before it is copied, using the free
    // slot at top as scratch. Inserting at 1 turns a b c into c a b, with top unchanged.
    for (StkId q = L->top; q > p; q--) setobjs2s(q, q - 1);
    setobjs2s(p, L->top);
}

void lua_replace(lua_State* L, int idx) {
    api_checknelems(L, 1);
    if (idx < LUA_REGISTRYREFBASE) {  // a registry slot by number: store it there
        // luaH_setnum creates the key if it is missing, which the lookup in refindex cannot do.
        TObject* slot = luaH_setnum(L, hvalue(registry(L)), LUA_REGISTRYREFBASE - idx);
        setobj2t(slot, L->top - 1);
    } else {
        TObject* o = luaA_index(L, idx);
        // The nil object is shared by all failed lookups and must never be written to; in that
        // case the value is just dropped.
        if (o != luaO_nilobject) setobj(o, L->top - 1);
    }
    L->top--;
}

void lua_pushvalue(lua_State* L, int idx) {
    api_grow(L);
    setobj2s(L->top, luaA_index(L, idx));
    api_incr_top(L);
}

// Access functions (stack -> C)

int lua_type(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    // LUA_TNONE means that there is no such slot, as distinct from a slot that holds nil.
    return (o == NULL) ? LUA_TNONE : ttype(o);
}

const char* lua_typename(lua_State* L, int t) {
    (void)L;
    // LUA_TNONE is negative, so it has to be handled before the range test below turns it into
    // "?".
    if (t == LUA_TNONE) return "no value";
    if (t < 0 || t >= NUM_TAGS) return "?";
    return luaT_typenames[t];
}

int lua_iscfunction(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    return (o == NULL) ? 0 : iscfunction(o);
}

int lua_isnumber(lua_State* L, int idx) {
    TObject n;
    const TObject* o = luaA_indexAcceptable(L, idx);
    return (o != NULL && tonumber(o, &n));
}

int lua_isstring(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    // Numbers count as strings because lua_tostring can convert them.
    return (t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING);
}

int lua_isuserdata(lua_State* L, int idx) {
    const TObject* o = luaA_indexAcceptable(L, idx);
    return (o != NULL && (ttisuserdata(o) || ttislightuserdata(o)));
}

int lua_rawequal(lua_State* L, int index1, int index2) {
    StkId o1 = luaA_indexAcceptable(L, index1);
    StkId o2 = luaA_indexAcceptable(L, index2);
    // Compares without metamethods, so no script code runs, unlike lua_equal.
    return (o1 == NULL || o2 == NULL) ? 0 : luaO_rawequalObj(o1, o2);  // index out of range
}

int lua_equal(lua_State* L, int index1, int index2) {
    StkId o1 = luaA_indexAcceptable(L, index1);
    StkId o2 = luaA_indexAcceptable(L, index2);
    // May call an `__eq' metamethod, and so may run script code or raise an error.
    return (o1 == NULL || o2 == NULL) ? 0 : equalobj(L, o1, o2);  // index out of range
}

int lua_lessthan(lua_State* L, int index1, int index2) {
    StkId o1 = luaA_indexAcceptable(L, index1);
    StkId o2 = luaA_indexAcceptable(L, index2);
    // May call a metamethod, and raises an error for values that have no order.
    return (o1 == NULL || o2 == NULL) ? 0 : luaV_lessthan(L, o1, o2);  // index out of range
}

lua_Number lua_tonumber(lua_State* L, int idx) {
    // Storage for a converted string. After a successful tonumber, o points to the number, either
    // the original slot or n, so nvalue(o) is right in both cases and the stack value stays as it
    // was.
    TObject n;
    const TObject* o = luaA_indexAcceptable(L, idx);
    if (o != NULL && tonumber(o, &n)) return nvalue(o);
    // Zero is also a valid number; callers that must tell the two apart use lua_isnumber.
    return 0;
}

int lua_toboolean(lua_State* L, int idx) {
    const TObject* o = luaA_indexAcceptable(L, idx);
    // Only nil, false and an absent value are false; the number 0 is true.
    return (o != NULL) && !l_isfalse(o);
}

const char* lua_tostring(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL) return NULL;
    if (ttisstring(o)) return svalue(o);
    // The conversion happens in the stack slot itself, so a number there becomes a string. That
    // upsets lua_next if the slot holds the key of a running traversal. The slot also keeps the
    // string alive through the collection that follows.
    const char* s = (luaV_tostring(L, o) ? svalue(o) : NULL);
    luaC_checkGC(L);
    return s;
}

const lua_WChar* lua_towstring(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL) return NULL;
    if (ttiswstring(o)) return wsvalue(o);
    // As in lua_tostring, the slot is changed in place, here to a wide string.
    const lua_WChar* s = (luaV_towstring(L, o) ? wsvalue(o) : NULL);
    luaC_checkGC(L);
    return s;
}

size_t lua_strlen(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL) return 0;
    if (ttisstring(o) || ttiswstring(o)) return tsvalue(o)->tsv.len;
    // A number is measured by turning its slot into a string: 12 becomes "12" and gives 2.
    size_t l = (luaV_tostring(L, o) ? tsvalue(o)->tsv.len : 0);
    luaC_checkGC(L);
    return l;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    return (o == NULL || !iscfunction(o)) ? NULL : clvalue(o)->c.f;
}

void* lua_touserdata(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL) return NULL;
    switch (ttype(o)) {
        case LUA_TUSERDATA: {
            Udata* u = uvalue(o);
            // lua_pushboxeduserdata sets the length to 1, so the low bit is reserved as the mark
            // of a box. For a box the stored pointer is returned, not the address of the block.
            if (u->uv.len & 1) {  // a boxed pointer
                void* p;
                memcpy(&p, u + 1, sizeof(p));
                return p;
            }
            // The user's bytes start right after the header.
            return u + 1;
        }
        case LUA_TLIGHTUSERDATA: return pvalue(o);
        default: return NULL;
    }
}

lua_State* lua_tothread(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    return (o == NULL || !ttisthread(o)) ? NULL : thvalue(o);
}

const void* lua_topointer(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL) return NULL;
    switch (ttype(o)) {
        case LUA_TTABLE: return hvalue(o);
        case LUA_TFUNCTION: return clvalue(o);
        case LUA_TTHREAD: return thvalue(o);
        case LUA_TUSERDATA:
        // Goes through lua_touserdata so that a boxed pointer and a light one with the same
        // address compare equal.
        case LUA_TLIGHTUSERDATA: return lua_touserdata(L, idx);
        default: return NULL;
    }
}

// A numeric field "n" decides the size. Without it the size is the largest positive numeric key
// with a non-nil value, found by scanning both parts of the table, so the cost grows with the
// table's capacity.
int lua_gettablesize(lua_State* L, int idx) {
    StkId o = luaA_indexAcceptable(L, idx);
    if (o == NULL || !ttistable(o)) return 0;
    Table* h = hvalue(o);
    const TObject* n = luaH_getstr(h, luaS_newliteral(L, "n"));
    if (ttisnumber(n)) return luai_num2int(nvalue(n));
    lua_Number size = 0;
    // Key i is stored in array[i - 1]. Scanning from the end, the first non-nil value gives the
    // largest key of this part.
    for (int i = h->sizearray; i > 0; i--) {
        if (!ttisnil(&h->array[i - 1])) {
            size = i;
            break;
        }
    }
    // The hash part can hold larger keys: with 2 from the array part and a non-nil value at key 7,
    // the size becomes 7. Nodes whose value is nil do not count.
    for (int i = 0; i < sizenode(h); i++) {
        Node* node = gnode(h, i);
        if (ttisnumber(gkey(node)) && !ttisnil(gval(node)) && nvalue(gkey(node)) > size) size = nvalue(gkey(node));
    }
    return luai_num2int(size);
}

// Push functions (C -> stack)

void lua_pushnil(lua_State* L) {
    api_grow(L);
    setnilvalue(L->top);
    api_incr_top(L);
}

void lua_pushnumber(lua_State* L, lua_Number n) {
    api_grow(L);
    setnvalue(L->top, n);
    api_incr_top(L);
}

void lua_pushlstring(lua_State* L, const char* s, size_t len) {
    // Runs before the new string exists, so the string cannot be collected before it is on the
    // stack. The bytes at s must survive a collection, since they are copied only afterwards.
    luaC_checkGC(L);
    api_grow(L);
    setsvalue2s(L->top, luaS_newlstr(L, s, len));
    api_incr_top(L);
}

void lua_pushstring(lua_State* L, const char* s) {
    if (s == NULL) lua_pushnil(L);
    else lua_pushlstring(L, s, strlen(s));
}

// len counts lua_WChar units, not bytes, as lua_wstrlen does.
void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len) {
    luaC_checkGC(L);
    api_grow(L);
    setwsvalue(L->top, luaS_newlwstr(L, s, len));
    api_incr_top(L);
}

void lua_pushwstring(lua_State* L, const lua_WChar* s) {
    if (s == NULL) lua_pushnil(L);
    else lua_pushlwstring(L, s, lua_wstrlen(s));
}

size_t lua_wstrlen(const lua_WChar* s) {
    size_t n = 0;
    while (s[n] != 0) n++;
    return n;
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
    // The caller starts argp and must end it, as lua_pushfstring does.
    luaC_checkGC(L);
    return luaO_pushvfstring(L, fmt, argp);
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
    const char* ret;
    va_list argp;
    luaC_checkGC(L);
    va_start(argp, fmt);
    ret = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    return ret;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
    Closure* cl;
    luaC_checkGC(L);
    api_checknelems(L, n);
    api_grow(L);
    // The n values stay on the stack, below top, while the closure is allocated.
    cl = luaF_newCclosure(L, n);
    cl->c.f = fn;
    L->top -= n;
    while (n--) setobj2n(&cl->c.upvalue[n], L->top + n);
    // Overwrites the slot of the first popped value when n > 0, so it must follow the copying. The
    // deepest value has become upvalue 1.
    setclvalue(L->top, cl);
    api_incr_top(L);
}

void lua_pushboolean(lua_State* L, int b) {
    api_grow(L);
    setbvalue(L->top, (b != 0));  // ensure that true is 1
    api_incr_top(L);
}

void lua_pushlightuserdata(lua_State* L, void* p) {
    api_grow(L);
    setpvalue(L->top, p);
    api_incr_top(L);
}

void lua_pushboxeduserdata(lua_State* L, void* p) {
    luaC_checkGC(L);
    api_grow(L);
    // A full userdata, so unlike a light one it can be given a metatable by lua_setmetatable.
    Udata* u = luaS_newudata(L, sizeof(void*));
    memcpy(u + 1, &p, sizeof(p));
    u->uv.len = 1;  // the boxed mark: the block holds exactly one pointer
    setuvalue(L->top, u);
    api_incr_top(L);
}

// Get functions (Lua -> stack)

void lua_gettable(lua_State* L, int idx) {
    StkId t = luaA_index(L, idx);
    // Key and result share the top slot: the value replaces the key and the height is unchanged.
    // Metamethods may run.
    luaV_gettable(L, t, L->top - 1, L->top - 1);
}

void lua_rawget(lua_State* L, int idx) {
    StkId t = luaA_index(L, idx);
    api_check(L, ttistable(t));
    // Replaces the key with the value, ignoring metamethods. That t is a table is only asserted.
    setobj2s(L->top - 1, luaH_get(hvalue(t), L->top - 1));
}

void lua_rawgeti(lua_State* L, int idx, int n) {
    api_grow(L);
    StkId o = luaA_index(L, idx);
    api_check(L, ttistable(o));
    setobj2s(L->top, luaH_getnum(hvalue(o), n));
    api_incr_top(L);
}

void lua_newtable(lua_State* L) {
    luaC_checkGC(L);
    api_grow(L);
    sethvalue(L->top, luaH_new(L, 0, 0));
    api_incr_top(L);
}

int lua_getmetatable(lua_State* L, int objindex) {
    api_grow(L);
    const TObject* obj = luaA_indexAcceptable(L, objindex);
    // Nothing is pushed when the result is 0, so callers must pop only after a 1.
    if (obj == NULL) return 0;
    Table* mt = luaT_getmetatable(L, obj);
    if (mt == NULL) return 0;
    sethvalue(L->top, mt);
    api_incr_top(L);
    return 1;
}

void lua_getfenv(lua_State* L, int idx) {
    api_grow(L);
    StkId o = luaA_index(L, idx);
    // A Lua function has its own globals table; for anything else the thread's globals are pushed.
    setobj2s(L->top, isLfunction(o) ? &clvalue(o)->l.g : gt(L));
    api_incr_top(L);
}

void lua_gettypemetatable(lua_State* L, int tag) {
    api_grow(L);
    if (tag >= 0 && tag < NUM_TYPE_SLOTS) {
        setobj2s(L->top, &G(L)->mt[tag]);
    } else {
        // Exactly one value is pushed even for a tag out of range.
        setnilvalue(L->top);
    }
    api_incr_top(L);
}

// Set functions (stack -> Lua)

void lua_settable(lua_State* L, int idx) {
    api_checknelems(L, 2);
    StkId t = luaA_index(L, idx);
    // Key and value stay on the stack while a metamethod may run, and are popped only afterwards.
    // A negative idx is therefore counted with both of them in place.
    luaV_settable(L, t, L->top - 2, L->top - 1);
    L->top -= 2;  // pop index and value
}

void lua_rawset(lua_State* L, int idx) {
    api_checknelems(L, 2);
    StkId t = luaA_index(L, idx);
    api_check(L, ttistable(t));
    // luaH_set finds or creates the slot for the key, and the value is then copied into it without
    // metamethods.
    setobj2t(luaH_set(L, hvalue(t), L->top - 2), L->top - 1);
    L->top -= 2;
}

void lua_rawseti(lua_State* L, int idx, int n) {
    api_checknelems(L, 1);
    StkId o = luaA_index(L, idx);
    api_check(L, ttistable(o));
    setobj2t(luaH_setnum(L, hvalue(o), n), L->top - 1);
    L->top--;
}

int lua_setmetatable(lua_State* L, int objindex) {
    int res = 1;
    api_checknelems(L, 1);
    TObject* obj = luaA_index(L, objindex);
    // Nil selects the default metatable instead of being stored as an absent one.
    TObject* mt = (!ttisnil(L->top - 1)) ? L->top - 1 : defaultmeta(L);
    if (!ttistable(mt)) {
        res = 0;
    } else {
        switch (ttype(obj)) {
            case LUA_TTABLE:
                hvalue(obj)->metatable = hvalue(mt);
                hvalue(obj)->weakbymeta = 1;                   // a metatable given to it decides its mode
                if (hvalue(obj)->watched) G(L)->cachestamp++;  // a chain of `__index' tables changes
                break;
            case LUA_TUSERDATA: uvalue(obj)->uv.metatable = hvalue(mt); break;
            default: res = 0; break;  // cannot set
        }
    }
    // The metatable is popped whether or not it was accepted.
    L->top--;
    return res;
}

int lua_setfenv(lua_State* L, int idx) {
    int res = 0;
    api_checknelems(L, 1);
    // Resolved before the pop, so a negative idx counts the new environment too. The popped slot
    // still holds that table when it is read below.
    StkId o = luaA_index(L, idx);
    L->top--;
    if (ttistable(L->top) && isLfunction(o)) {
        res = 1;
        clvalue(o)->l.g = *(L->top);
    }
    return res;
}

void lua_settypemetatable(lua_State* L, int tag) {
    api_checknelems(L, 1);
    // Anything but a table, nil included, leaves the slot as it was; the value is popped
    // regardless.
    if (ttistable(L->top - 1) && tag >= 0 && tag < NUM_TYPE_SLOTS) setobj(&G(L)->mt[tag], L->top - 1);
    L->top--;
}

// `load' and `call' functions (run Lua code)

void lua_call(lua_State* L, int nargs, int nresults) {
    api_checknelems(L, nargs + 1);
    // The function lies beneath its arguments: with two arguments it is at top - 3. Errors pass
    // through to the caller, unlike in lua_pcall.
    StkId func = L->top - (nargs + 1);
    luaD_call(L, func, nresults);
}

namespace {

// Bundles the arguments of luaD_call, because luaD_pcall hands its callback a single pointer.
struct CallS {  // data to `f_call'
    StkId func;
    int nresults;
};

struct CCallS {  // data to `f_Ccall'
    lua_CFunction func;
    void* ud;
};

}  // namespace

static void f_call(lua_State* L, void* ud) {
    struct CallS* c = cast(struct CallS*, ud);
    luaD_call(L, c->func, c->nresults);
}

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    struct CallS c;
    // Kept as an offset, since the stack may be reallocated during the call; 0 means no handler.
    // The index is resolved with function and arguments still in place.
    ptrdiff_t func = (errfunc == 0) ? 0 : savestack(L, luaA_index(L, errfunc));
    c.func = L->top - (nargs + 1);  // function to be called
    c.nresults = nresults;
    // The function's own offset is the height to return to after an error, so function and
    // arguments are gone then.
    return luaD_pcall(L, f_call, &c, savestack(L, c.func), func);
}

static void f_Ccall(lua_State* L, void* ud) {
    struct CCallS* c = cast(struct CCallS*, ud);
    // Allocated here rather than in lua_cpcall, so that a memory error is caught by the protected
    // call.
    Closure* cl = luaF_newCclosure(L, 0);
    cl->c.f = c->func;
    setclvalue(L->top, cl);  // push function
    incr_top(L);
    setpvalue(L->top, c->ud);  // push only argument
    incr_top(L);
    // The closure sits under its one argument, hence top - 2; its results are discarded.
    luaD_call(L, L->top - 2, 0);
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
    struct CCallS c;
    c.func = func;
    c.ud = ud;
    return luaD_pcall(L, f_Ccall, &c, savestack(L, L->top), 0);
}

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname) {
    ZIO z;
    if (!chunkname) chunkname = "?";
    luaZ_init(&z, reader, data, chunkname);
    // Peeks at the first byte without consuming it, so the loader still sees the whole chunk. A
    // first byte equal to that of LUA_SIGNATURE selects the precompiled form; everything else,
    // empty input included, is parsed as text.
    int c = luaZ_lookahead(&z);
    return luaD_protectedparser(L, &z, (c == LUA_SIGNATURE[0]));
}

int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
    api_checknelems(L, 1);
    TObject* o = L->top - 1;
    // Only a Lua function without upvalues can be dumped, as just its prototype is written. The
    // function stays on the stack in either case.
    if (isLfunction(o) && clvalue(o)->l.nupvalues == 0) {
        luaU_dump(L, clvalue(o)->l.p, writer, data);
        return 1;
    }
    return 0;
}

// Garbage-collection functions

// GC values are expressed in Kbytes: #bytes/2^10
#define GCscalel(x) ((x) >> 10)
// Rounds down and caps at INT_MAX: 3000 bytes give 2. The argument is evaluated more than once.
#define GCscale(x) (cast(int, GCscalel(x) > INT_MAX ? INT_MAX : GCscalel(x)))
// Widens before shifting, so that the shift is not done in int; 2 becomes 2048.
#define GCunscale(x) (cast(lu_mem, x) << 10)

int lua_getgcthreshold(lua_State* L) { return GCscale(G(L)->GCthreshold); }

int lua_getgccount(lua_State* L) { return GCscale(G(L)->nblocks); }

void lua_setgcthreshold(lua_State* L, int newthreshold) {
    // A negative value would turn into a huge threshold once cast to the unsigned type.
    if (newthreshold < 0) newthreshold = 0;
    G(L)->GCthreshold = GCunscale(newthreshold);
    // Applies the new threshold at once: a value below the current use, such as 0, starts a
    // collection here.
    luaC_checkGC(L);
}

// Miscellaneous functions

const char* lua_version(void) { return LUA_VERSION; }

int lua_error(lua_State* L) {
    api_checknelems(L, 1);
    // Does not return, which is why no return statement follows. The int result type lets a C
    // function write `return lua_error(L)'.
    luaG_errormsg(L);
}

int lua_next(lua_State* L, int idx) {
    api_grow(L);
    StkId t = luaA_index(L, idx);
    api_check(L, ttistable(t));
    // The next key replaces the one on top and its value goes into the slot above, which api_grow
    // reserved. A nil key starts the traversal.
    int more = luaH_next(L, hvalue(t), L->top - 1);
    if (more) api_incr_top(L);
    else L->top -= 1;  // remove key
    return more;
}

void lua_concat(lua_State* L, int n) {
    luaC_checkGC(L);
    api_checknelems(L, n);
    if (n >= 2) {
        // The last argument is the position of the final operand counted from base: 4 when there
        // are 5 values. The result lands in the first operand's slot, so dropping n - 1 values
        // leaves it on top.
        luaV_concat(L, n, cast(int, L->top - L->base) - 1);
        L->top -= (n - 1);
    } else if (n == 0) {  // push empty string
        api_grow(L);
        setsvalue2s(L->top, luaS_newlstr(L, NULL, 0));
        api_incr_top(L);
    }
    // else n == 1; nothing to do
}

void* lua_newuserdata(lua_State* L, size_t size) {
    luaC_checkGC(L);
    api_grow(L);
    Udata* u = luaS_newudata(L, size);
    setuvalue(L->top, u);
    api_incr_top(L);
    // The block belongs to the collector and stays valid only while the userdata is reachable.
    return u + 1;
}

int lua_pushupvalues(lua_State* L) {
    Closure* func = L->ci->func;
    api_check(L, func != NULL && func->c.isC);
    int n = func->c.nupvalues;
    // Reserves all the slots at once, so the loop can raise top unchecked, and leaves LUA_MINSTACK
    // more for the caller.
    luaD_checkstack(L, n + LUA_MINSTACK);
    for (int i = 0; i < n; i++) {
        setobj2s(L->top, &func->c.upvalue[i]);
        L->top++;
    }
    return n;
}

// Points *val at the upvalue's live storage, so lua_setupvalue can write through it. NULL means
// that there is no such upvalue; callers test only for that, so an upvalue without a name still
// returns a string.
static const char* aux_upvalue(lua_State* L, int funcindex, int n, TObject** val) {
    StkId fi = luaA_index(L, funcindex);
    if (!ttisfunction(fi) || n < 1) return NULL;
    Closure* f = clvalue(fi);
    if (f->c.isC) {
        if (n > f->c.nupvalues) return NULL;
        *val = &f->c.upvalue[n - 1];
        return "";
    }
    Proto* p = f->l.p;
    // Names are counted by sizeupvalues and cells by nupvalues; n must fit both before either
    // array is indexed.
    if (n > p->sizeupvalues || n > f->l.nupvalues) return NULL;
    *val = f->l.upvals[n - 1]->v;
    return p->upvalues[n - 1] ? getstr(p->upvalues[n - 1]) : "";
}

int lua_pushinterruptedcall(lua_State* L) {
    // The call is remembered as a stack offset, with a negative value for none. It is turned into
    // a pointer only after api_grow, which may move the stack.
    if (L->interruptedcall < 0) return 0;
    api_grow(L);
    setobj2s(L->top, restorestack(L, L->interruptedcall));
    api_incr_top(L);
    return 1;
}

const char* lua_getupvalue(lua_State* L, int funcindex, int n) {
    TObject* val = NULL;
    // Must precede aux_upvalue: an open upvalue lives in the stack, so growing later could leave
    // val pointing into the old one.
    api_grow(L);
    const char* name = aux_upvalue(L, funcindex, n, &val);
    if (name) {
        setobj2s(L->top, val);
        api_incr_top(L);
    }
    return name;
}

const char* lua_setupvalue(lua_State* L, int funcindex, int n) {
    TObject* val = NULL;
    api_checknelems(L, 1);
    const char* name = aux_upvalue(L, funcindex, n, &val);
    if (name) {
        // The value is popped only when the upvalue exists; on NULL it stays on the stack.
        L->top--;
        setobj(val, L->top);
    }
    return name;
}

int lua_placederror(lua_State* L) {
    api_checknelems(L, 1);
    // Only a string error has its place noted, and this has to happen before luaG_errormsg, which
    // does not return.
    if (ttisstring(L->top - 1)) luaG_noteplace(L);
    luaG_errormsg(L);
}

const char* lua_errorplace(lua_State* L, int idx, int* line) {
    const global_State* g = G(L);
    const TObject* o = luaA_indexAcceptable(L, idx);
    // Matches the very object recorded with the place, not equal contents. iscollectable must come
    // before gcvalue, which is meaningful only for collectable values. On NULL, *line is left
    // untouched.
    if (g->placelesserror == NULL || o == NULL || !iscollectable(o) || gcvalue(o) != g->placelesserror) return NULL;
    if (line != NULL) *line = g->placelessline;
    return g->placelesssource;
}
