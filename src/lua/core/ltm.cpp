// Tag methods: event names, lookup in metatables and the per-type metatables.
#include "lua/core/ltm.h"

#include <cstring>

#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua/core/ltable.h"

namespace lua {

// Interns the metamethod names once per state and looks metamethods up by them; luaT_init has to
// run first, because fasttm and luaT_gettmbyobj both read tmname.
const char* const luaT_typenames[] = {"nil",      "boolean",  "userdata", "number", "string",
                                      "table",    "function", "userdata", "thread", "wstring"};

void luaT_init(lua_State* L) {
    // Built from the same list as the TMS enum, so index i names event i: TM_EQ is 4 and gives
    // "__eq".
    static const char* const luaT_eventname[] = {
#define LUA_TM_NAME(event, name) "__" #name,
        LUA_TM_LIST(LUA_TM_NAME)
#undef LUA_TM_NAME
    };
    for (int i = 0; i < TM_N; i++) {
        G(L)->tmname[i] = luaS_new(L, luaT_eventname[i]);
        luaS_fix(G(L)->tmname[i]);  // never collect these names
    }
}

const TObject* luaT_gettmmiss(Table* events, TMS event) {
    lua_assert(event <= TM_EQ);
    // TM_EQ sets 1 << 4 = 16, and gfasttm then answers NULL without a lookup; the cast to a byte
    // would drop any event above 7.
    events->flags |= cast(lu_byte, 1u << event);  // cache this fact
    return NULL;
}

const TObject* luaT_gettmbyobj(lua_State* L, const TObject* o, TMS event) {
    TString* ename = G(L)->tmname[event];
    switch (ttype(o)) {
        case LUA_TTABLE: return luaH_getstr(hvalue(o)->metatable, ename);
        case LUA_TUSERDATA: return luaH_getstr(uvalue(o)->uv.metatable, ename);
        // The event is ignored here: finishget goes on to index a table from this slot, while
        // call_binTM accepts only a function.
        default: return &G(L)->mt[ttype(o)];  // the type's metatable itself
    }
}

Table* luaT_getmetatable(lua_State* L, const TObject* o) {
    switch (ttype(o)) {
        case LUA_TTABLE: return hvalue(o)->metatable;
        case LUA_TUSERDATA: return uvalue(o)->uv.metatable;
        default: {
            const TObject* mt = &G(L)->mt[ttype(o)];
            // On NULL, finishget raises a type error.
            return ttistable(mt) ? hvalue(mt) : NULL;
        }
    }
}

}  // namespace lua
