// Interrupting running code, an extension of the C API.
#ifndef LUA_LUAINTERRUPT_H
#define LUA_LUAINTERRUPT_H

#include "lua/lua.h"

// Interrupting running code (an extension). After lua_interrupt, the code
// running in any thread of the state calls the state's interrupt handler at
// its next backward jump (every loop makes one); the handler may raise an
// error to stop the code, or return to let it go on. lua_interrupt may be
// called from any thread and from a signal handler; lua_setinterrupt only
// where the state runs (a null handler turns interrupts off).
typedef void (*lua_Interrupt)(lua_State* L);
LUA_API void lua_setinterrupt(lua_State* L, lua_Interrupt handler);
LUA_API void lua_interrupt(lua_State* L);

#endif
