// Debug interface: hooks, error messages naming variables, and the code checker.
#ifndef LUA_CORE_LDEBUG_H
#define LUA_CORE_LDEBUG_H

#include "lua/core/lstate.h"

namespace lua {

#define pcRel(pc, p) (cast(int, (pc) - (p)->code) - 1)

#define getfuncline(f, pc) \
    (((f)->lineinfo && (pc) >= 0 && (pc) < (f)->sizelineinfo) ? (f)->lineinfo[pc] : 0)

#define resethookcount(L) (L->hookcount = L->basehookcount)

// Takes a pending interrupt request: calls the state's interrupt handler.
// `call` is the stack offset of the function about to be called when a call
// takes the request (-1 for a jump), for lua_pushinterruptedcall.
void luaG_interrupt(lua_State* L, ptrdiff_t call = -1);
// How many open states have an interrupt request not yet taken. Calls test
// this one word, which costs less than the state's own request; only while
// it is not 0 do they read the state's own request too.
extern std::atomic<int> luaG_pendinginterrupts;

// Whether the state of L has an interrupt request not yet taken, tested as
// calls test it.
inline bool luaG_interruptpending(lua_State* L) {
    return luaG_pendinginterrupts.load(std::memory_order_relaxed) != 0 &&
           G(L)->interruptrequest.load(std::memory_order_relaxed) != 0;
}
// Whether code running in L may take an interrupt request where it calls or
// where a library function checks: not outside every protected call (the
// host's own lua_call), not in a debug hook (whose error could escape where
// nothing catches it), nor in an error function, whose own error would
// replace the error it reports. Finalizers run where a protected call
// catches their errors (luaC_callGCTM), and so may take it.
inline bool luaG_caninterrupt(lua_State* L) {
    return (L->allowhook || G(L)->finalizing > 0) && !L->inerrorhandler && G(L)->nprotected > 0;
}
// The steady clock, in nanoseconds.
int64_t luaG_steadynanoseconds();
// Whether the time the finalizers of a closing state may run is over (it
// is marked so once it is).
bool luaG_closingtimeover(global_State* g);
// How long the finalizers of a closing state may run, in milliseconds.
int luaG_closingmilliseconds();
// The states that lua_interruptall reaches: a state joins when it opens and
// leaves when it closes.
void luaG_joininterrupts(global_State* g);
void luaG_leaveinterrupts(global_State* g);
[[noreturn]] void luaG_typeerror(lua_State* L, const TObject* o, const char* opname);
[[noreturn]] void luaG_concaterror(lua_State* L, StkId p1, StkId p2);
[[noreturn]] void luaG_aritherror(lua_State* L, const TObject* p1, const TObject* p2);
[[noreturn]] int luaG_ordererror(lua_State* L, const TObject* p1, const TObject* p2);
[[noreturn]] void luaG_runerror(lua_State* L, const char* fmt, ...);
// Raises, as the error of the C function running in L, what an exception of
// the host's own said as it left that function (a bound of the host's types,
// a text too long for its strings): the function's name, as its caller
// calls it, before the words.
[[noreturn]] void luaG_hosterror(lua_State* L, const char* what);
[[noreturn]] void luaG_errormsg(lua_State* L);
// Keeps, beside the message on top (a string raised where no Lua code
// runs), the place of the nearest Lua code of the thread's running calls
// (lua_errorplace).
void luaG_noteplace(lua_State* L);
int luaG_checkcode(const Proto* pt);

// Records the current positions of every active Lua call (first line event).
void luaG_inithooks(lua_State* L);

}  // namespace lua

#endif
