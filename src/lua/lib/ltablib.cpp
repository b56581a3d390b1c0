// The table library: sizes (getn/setn), iteration, insert/remove, concat and
// an in-place quicksort.
#include <climits>
#include <cstdint>

#include "lua/lauxlib.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::CheckInt;
using lua::lib::OptInt;

int CheckedSize(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TTABLE);
    return luaL_getn(L, idx);
}

// Table positions are C ints; arithmetic on them is done in 64 bits and cast
// back only for the access itself.
void RawGet(lua_State* L, int64_t i) {
    lua_rawgeti(L, 1, static_cast<int>(i));
}

void RawSet(lua_State* L, int64_t i) {
    lua_rawseti(L, 1, static_cast<int>(i));
}

int luaB_foreachi(lua_State* L) {
    int n = CheckedSize(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int64_t i = 1; i <= n; i++) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, static_cast<lua_Number>(i));
        RawGet(L, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    return 0;
}

int luaB_foreach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushnil(L);  // first key
    while (lua_next(L, 1) != 0) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);  // key
        lua_pushvalue(L, -3);  // value
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);  // value and result
    }
    return 0;
}

int luaB_getn(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(CheckedSize(L, 1)));
    return 1;
}

int luaB_setn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_setn(L, 1, CheckInt(L, 2));
    return 0;
}

int luaB_tinsert(lua_State* L) {
    int v = lua_gettop(L);
    int64_t n = static_cast<int64_t>(CheckedSize(L, 1)) + 1;
    int64_t pos;
    if (v == 2) {  // append
        pos = n;
    } else {
        pos = CheckInt(L, 2);
        if (pos > n) n = pos;  // grow the size up to the position
        v = 3;                 // extra arguments are ignored
    }
    if (n > INT_MAX) return luaL_error(L, "table overflow");
    luaL_setn(L, 1, static_cast<int>(n));
    while (--n >= pos) {  // move the elements up
        RawGet(L, n);
        RawSet(L, n + 1);
    }
    lua_pushvalue(L, v);
    RawSet(L, pos);
    return 0;
}

int luaB_tremove(lua_State* L) {
    int n = CheckedSize(L, 1);
    int64_t pos = OptInt(L, 2, n);
    if (n <= 0) return 0;  // the table is empty
    luaL_setn(L, 1, n - 1);
    RawGet(L, pos);  // the result
    for (; pos < n; pos++) {
        RawGet(L, pos + 1);
        RawSet(L, pos);
    }
    lua_pushnil(L);
    RawSet(L, n);
    return 1;
}

int str_concat(lua_State* L) {
    size_t lsep;
    const char* sep = luaL_optlstring(L, 2, "", &lsep);
    luaL_checktype(L, 1, LUA_TTABLE);
    int64_t i = OptInt(L, 3, 1);
    int64_t last = lua_isnoneornil(L, 4) ? luaL_getn(L, 1) : CheckInt(L, 4);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i <= last; i++) {
        RawGet(L, i);
        int t = lua_type(L, -1);
        // a wide string cannot join the byte result
        luaL_argcheck(L, t == LUA_TSTRING || t == LUA_TNUMBER, 1, "table contains non-strings");
        luaL_addvalue(&b);
        if (i != last) luaL_addlstring(&b, sep, lsep);
    }
    luaL_pushresult(&b);
    return 1;
}

// ---------------------------------------------------------------------------
// sort: quicksort with median-of-three pivots, recursing into the smaller half.

void Set2(lua_State* L, int64_t i, int64_t j) {
    RawSet(L, i);
    RawSet(L, j);
}

// Is the value at a less than the value at b (negative stack indices)?
bool SortLess(lua_State* L, int a, int b) {
    if (!lua_isnil(L, 2)) {  // order function
        lua_pushvalue(L, 2);
        lua_pushvalue(L, a - 1);  // -1 for the function
        lua_pushvalue(L, b - 2);  // -2 for the function and a
        lua_call(L, 2, 1);
        bool res = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return res;
    }
    return lua_lessthan(L, a, b) != 0;
}

void AuxSort(lua_State* L, int64_t l, int64_t u) {
    while (l < u) {  // loop instead of the tail call for the larger half
        // order a[l], a[(l+u)/2] and a[u]
        RawGet(L, l);
        RawGet(L, u);
        if (SortLess(L, -1, -2))  // a[u] < a[l]?
            Set2(L, l, u);
        else
            lua_pop(L, 2);
        if (u - l == 1) break;  // only 2 elements
        int64_t i = (l + u) / 2;
        RawGet(L, i);
        RawGet(L, l);
        if (SortLess(L, -2, -1)) {  // a[i] < a[l]?
            Set2(L, i, l);
        } else {
            lua_pop(L, 1);
            RawGet(L, u);
            if (SortLess(L, -1, -2))  // a[u] < a[i]?
                Set2(L, i, u);
            else
                lua_pop(L, 2);
        }
        if (u - l == 2) break;  // only 3 elements
        RawGet(L, i);  // pivot
        lua_pushvalue(L, -1);
        RawGet(L, u - 1);
        Set2(L, i, u - 1);
        // a[l] <= P == a[u-1] <= a[u]; only l+1 .. u-2 remain
        i = l;
        int64_t j = u - 1;
        for (;;) {  // invariant: a[l..i] <= P <= a[j..u]
            while (RawGet(L, ++i), SortLess(L, -1, -2)) {
                if (i > u) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            while (RawGet(L, --j), SortLess(L, -3, -1)) {
                if (j < l) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);  // pivot, a[i], a[j]
                break;
            }
            Set2(L, i, j);
        }
        RawGet(L, u - 1);
        RawGet(L, i);
        Set2(L, u - 1, i);  // swap the pivot (a[u-1]) with a[i]
        // a[l..i-1] <= a[i] == P <= a[i+1..u]; recurse into the smaller part
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        AuxSort(L, j, i);
    }
}

int luaB_sort(lua_State* L) {
    int n = CheckedSize(L, 1);
    luaL_checkstack(L, 40, "");  // enough for any array below 2^40 elements
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);  // exactly two arguments
    AuxSort(L, 1, n);
    return 0;
}

const luaL_reg kTableLib[] = {
    {"concat", str_concat},
    {"foreach", luaB_foreach},
    {"foreachi", luaB_foreachi},
    {"getn", luaB_getn},
    {"setn", luaB_setn},
    {"sort", luaB_sort},
    {"insert", luaB_tinsert},
    {"remove", luaB_tremove},
    {nullptr, nullptr},
};

}  // namespace

LUALIB_API int luaopen_table(lua_State* L) {
    luaL_openlib(L, LUA_TABLIBNAME, kTableLib, 0);
    return 1;
}
