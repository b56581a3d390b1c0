// Tag methods (metamethods) and the per-type metatables.
#ifndef LUA_CORE_LTM_H
#define LUA_CORE_LTM_H

#include "lua/core/lobject.h"
#include "lua/core/ltable.h"

namespace lua {

// Every tag-method event, declared once: the enum and the metamethod names
// (the name with a "__" prefix) are generated from this list. The events up
// to EQ have `fast' access: their absence is cached in a metatable's flags.
#define LUA_TM_LIST(X) \
    X(INDEX, index)       \
    X(NEWINDEX, newindex) \
    X(GC, gc)             \
    X(MODE, mode)         \
    X(EQ, eq)             \
    X(ADD, add)           \
    X(SUB, sub)           \
    X(MUL, mul)           \
    X(DIV, div)           \
    X(POW, pow)           \
    X(UNM, unm)           \
    X(LT, lt)             \
    X(LE, le)             \
    X(CONCAT, concat)     \
    X(CALL, call)

enum TMS {
#define LUA_TM_ENUM(event, name) TM_##event,
    LUA_TM_LIST(LUA_TM_ENUM)
#undef LUA_TM_ENUM
    TM_N  // number of elements in the enum
};

#define gfasttm(g, et, e) \
    (((et)->flags & (1u << (e))) ? NULL : lua::luaT_gettm(et, e, (g)->tmname[e]))

#define fasttm(l, et, e) gfasttm(G(l), et, e)

const TObject* luaT_gettmmiss(Table* events, TMS event);

// The tag method of a fast event in a metatable, or NULL (and the absence
// is remembered in the table's flags).
inline const TObject* luaT_gettm(Table* events, TMS event, TString* ename) {
    const TObject* tm = luaH_getstr(events, ename);
    if (ttisnil(tm)) return luaT_gettmmiss(events, event);
    return tm;
}
const TObject* luaT_gettmbyobj(lua_State* L, const TObject* o, TMS event);
// The metatable that governs o: its own for tables and full userdata, else the
// per-type slot (null for nil).
Table* luaT_getmetatable(lua_State* L, const TObject* o);
void luaT_init(lua_State* L);

extern const char* const luaT_typenames[];

}  // namespace lua

#endif
