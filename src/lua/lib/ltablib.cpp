// The table library: sizes (getn/setn), iteration, insert/remove, concat and
// an in-place quicksort.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "lua/core/lobject.h"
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

// Moving the elements t[first..last] (t at index 1) one place up (each
// t[i + 1] = t[i], from the last down) or down (each t[i - 1] = t[i], from the
// first up), as insert and remove do. A range wider than the table has slots
// (a far position, a size that the table's field n makes up) is mostly
// empty: then only the keys that the table holds are moved, which ends the
// same, in time that the table's size bounds rather than the range's.
class Shift {
public:
    Shift(lua_State* L, int64_t first, int64_t last, int step) : mL(L), mFirst(first), mLast(last), mStep(step) {}

    void Run() {
        if (mFirst > mLast) return;
        const auto* t = static_cast<const lua::Table*>(lua_topointer(mL, 1));
        const int64_t slots = static_cast<int64_t>(t->sizearray) + sizenode(t);
        if (mLast - mFirst < slots) {
            Dense();
        } else {
            Sparse();
        }
    }

private:
    void Move(int64_t from) {
        RawGet(mL, from);
        RawSet(mL, from + mStep);
    }

    void Dense() {
        if (mStep > 0) {
            for (int64_t i = mLast; i >= mFirst; i--) Move(i);
        } else {
            for (int64_t i = mFirst; i <= mLast; i++) Move(i);
        }
    }

    // The integer keys of the range that hold a value, in ascending order.
    std::vector<int64_t> HeldKeys() {
        std::vector<int64_t> keys;
        lua_pushnil(mL);
        while (lua_next(mL, 1) != 0) {
            lua_pop(mL, 1);  // the value
            if (lua_type(mL, -1) != LUA_TNUMBER) continue;
            int k;
            if (lua::luai_numisint(lua_tonumber(mL, -1), &k) && k >= mFirst && k <= mLast) {
                keys.push_back(k);
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // The place beyond the range takes the value at the range's leading end,
    // as the dense move gives it; then each held key moves, from the leading
    // end back, and the place it leaves is cleared unless the held key behind
    // it moves in, or it is the trailing end (which the dense move leaves as
    // it is).
    void Sparse() {
        const std::vector<int64_t> keys = HeldKeys();
        const int64_t leading = mStep > 0 ? mLast : mFirst;
        const int64_t trailing = mStep > 0 ? mFirst : mLast;
        Move(leading);
        const size_t count = keys.size();
        for (size_t n = 0; n < count; n++) {
            const size_t at = mStep > 0 ? count - 1 - n : n;
            const int64_t k = keys[at];
            Move(k);
            const bool filled =
                mStep > 0 ? (at > 0 && keys[at - 1] == k - 1) : (at + 1 < count && keys[at + 1] == k + 1);
            if (!filled && k != trailing) {
                lua_pushnil(mL);
                RawSet(mL, k);
            }
        }
    }

    lua_State* mL;
    int64_t mFirst;
    int64_t mLast;
    int mStep;
};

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
    Shift(L, pos, n - 1, 1).Run();  // move the elements up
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
    Shift(L, pos + 1, n, -1).Run();  // move the elements down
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
