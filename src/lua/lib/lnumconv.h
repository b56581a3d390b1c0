// Number conversions shared by the standard libraries: the well-defined ways
// in which a script number becomes a C integer.
#ifndef LUA_LIB_LNUMCONV_H
#define LUA_LIB_LNUMCONV_H

#include <climits>
#include <cmath>
#include <cstdint>

#include "lua/core/lstring.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"

namespace lua::lib {

// Truncates toward zero to a signed 64-bit integer and keeps its low 32 bits
// (the bitwise operators read numbers the same way). Not-a-number and values
// outside the signed 64-bit range give 0.
inline uint32_t NumberToBits32(lua_Number d) {
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

// The low 32 bits read as a signed value.
inline int32_t NumberToInt32(lua_Number d) {
    return static_cast<int32_t>(NumberToBits32(d));
}

// Truncates toward zero and saturates to the range of int; not-a-number gives 0.
// Used for positions, counts and sizes, where a huge value means "very far".
inline int NumberToIntClamped(lua_Number d) {
    if (std::isnan(d)) return 0;
    if (d >= static_cast<lua_Number>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<lua_Number>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
}

// luaL_checkint / luaL_optint without the undefined cast of huge values.
inline int CheckInt(lua_State* L, int narg) {
    return NumberToIntClamped(luaL_checknumber(L, narg));
}

inline int OptInt(lua_State* L, int narg, int def) {
    return NumberToIntClamped(luaL_optnumber(L, narg, static_cast<lua_Number>(def)));
}

// The longest text the libraries build in one piece (the longest string);
// longer results are refused before anything is allocated.
constexpr size_t kMaxResultSize = lua::kMaxStringLength;

}  // namespace lua::lib

#endif
