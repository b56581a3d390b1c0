// Interrupting running code, an extension of the C API.
#ifndef LUA_LUAINTERRUPT_H
#define LUA_LUAINTERRUPT_H

#include "lua/lua.h"

// Interrupting running code (an extension). After lua_interrupt, the code
// running in any thread of the state calls the state's interrupt handler at
// its next backward jump or call (every loop makes a jump, and code without
// loops runs on only by calls, tail calls included); the handler may raise an
// error to stop the code, or return to let it go on. lua_interrupt may be
// called from any thread and from a signal handler; lua_setinterrupt only
// where the state runs (a null handler turns interrupts off).
typedef void (*lua_Interrupt)(lua_State* L);
LUA_API void lua_setinterrupt(lua_State* L, lua_Interrupt handler);
LUA_API void lua_interrupt(lua_State* L);
// Takes a pending interrupt request from inside a library function that may
// run long without calling back into Lua (the pattern matcher), as a call
// would take it there: the handler may raise its error from that function.
// Costs one load of a shared word while no request pends.
LUA_API void lua_checkinterrupt(lua_State* L);
// Inside an interrupt handler: pushes the function whose call took the
// request and answers 1, or answers 0 (pushing nothing) when a jump took
// it. A call made by the host (a callback run from C) has no Lua frame
// below it yet: the function tells the handler which script was to run.
LUA_API int lua_pushinterruptedcall(lua_State* L);

// Every state of the process at once (an extension): after
// lua_interruptall, the code running in any open state calls that state's
// handler, or the default handler (lua_setdefaultinterrupt; null: none)
// where the state has none of its own, as lua_interrupt does for one state.
// Both may be called from any thread, not from a signal handler.
LUA_API void lua_setdefaultinterrupt(lua_Interrupt handler);
LUA_API void lua_interruptall(void);

#endif
