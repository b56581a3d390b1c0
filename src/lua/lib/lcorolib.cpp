// The coroutine library: threads that scripts create, resume and that yield.
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

int auxresume(lua_State* L, lua_State* co, int narg) {
    if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
    lua_xmove(L, co, narg);
    int status = lua_resume(co, narg);
    if (status == 0) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);  // move yielded values
        return nres;
    }
    lua_xmove(co, L, 1);  // move error message
    return -1;  // error flag
}

int luaB_coresume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    int r = auxresume(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;  // return false + error message
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(r + 1));
    return r + 1;  // return true + `resume' returns
}

int luaB_auxwrap(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    int r = auxresume(L, co, lua_gettop(L));
    if (r < 0) {
        if (lua_isstring(L, -1)) {  // error object is a string?
            luaL_where(L, 1);  // get extra info
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);  // propagate error
    }
    return r;
}

int luaB_cocreate(lua_State* L) {
    lua_State* NL = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);  // move function to top
    lua_xmove(L, NL, 1);  // move function from L to NL
    return 1;
}

int luaB_cowrap(lua_State* L) {
    luaB_cocreate(L);
    lua_pushcclosure(L, luaB_auxwrap, 1);
    return 1;
}

int luaB_yield(lua_State* L) { return lua_yield(L, lua_gettop(L)); }

int luaB_costatus(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    if (L == co) {
        lua_pushliteral(L, "running");
    } else {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar) == 0 && lua_gettop(co) == 0) lua_pushliteral(L, "dead");
        else lua_pushliteral(L, "suspended");
    }
    return 1;
}

const luaL_reg kCoroutineLib[] = {
    {"create", luaB_cocreate}, {"wrap", luaB_cowrap},     {"resume", luaB_coresume},
    {"yield", luaB_yield},     {"status", luaB_costatus}, {NULL, NULL},
};

}  // namespace

LUALIB_API int luaopen_coroutine(lua_State* L) {
    luaL_openlib(L, LUA_COLIBNAME, kCoroutineLib, 0);
    return 1;
}
