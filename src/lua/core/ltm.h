// Tag methods (metamethods) and the per-type metatables.
#ifndef LUA_CORE_LTM_H
#define LUA_CORE_LTM_H

#include "lua/core/lobject.h"
#include "lua/core/ltable.h"

namespace lua {

// Events of tag methods, in the order of their names in luaT_init.
enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ,  // last tag method with `fast' access
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_POW,
    TM_UNM,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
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
