// Basic types, limits and helper macros shared by the language core.
#ifndef LUA_CORE_LLIMITS_H
#define LUA_CORE_LLIMITS_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "lua/lua.h"

namespace lua {

// An unsigned integer big enough to count the total memory used.
typedef size_t lu_mem;
#define MAX_LUMEM (static_cast<lua::lu_mem>(~static_cast<lua::lu_mem>(0)) - 2)

// A signed integer big enough to count the total memory used.
typedef ptrdiff_t l_mem;

// The largest size the allocator is ever asked for (byte counts are 32-bit).
#define MAX_SIZET (static_cast<size_t>(0xFFFFFFFFu) - 2)

#define MAX_INT (INT_MAX - 2)

// A hash value of a string.
typedef uint32_t lu_hash;
// An index into the string table.
typedef int ls_nstr;

// Small natural numbers.
typedef unsigned char lu_byte;

// Conversion of pointer to integer (used to hash pointers).
#define IntPoint(p) (static_cast<lua::lu_hash>(reinterpret_cast<uintptr_t>(p)))

// A type with the strictest alignment any object needs.
union L_Umaxalign {
    double u;
    void* s;
    long l;
    long long ll;
};

// The internal form of a number.
typedef lua_Number l_uacNumber;

// One virtual-machine instruction.
typedef uint32_t Instruction;

#define cast(t, exp) ((t)(exp))

#ifndef lua_assert
#define lua_assert(c) ((void)0)
#endif

#define api_check(L, o) lua_assert(o)

// Maximum size of the stack of a Lua function (registers).
#define MAXSTACK 250

// Maximum number of variables declared in a function.
#define MAXVARS 200

// Maximum number of upvalues of a function.
#define MAXUPVALUES 32

// Maximum nesting of syntactic levels in the parser.
#define LUA_MAXPARSERLEVEL 200

// Maximum nesting of C calls (and of protected and hook calls).
#define LUA_MAXCCALLS 200

// Maximum depth of Lua calls (call infos).
#define LUA_MAXCALLS 4096

// Most slots lua_checkstack grants above the frame's base.
#define LUA_MAXCSTACK 2048

// Initial size of the string table (must be a power of two).
#define MINSTRTABSIZE 32

// Minimum size of the shared text buffer.
#define LUA_MINBUFFER 32

// Number of list items collected before a SETLIST instruction.
#define LFIELDS_PER_FLUSH 32

// Number of steps of metamethod chains before "loop in gettable".
#define MAXTAGLOOP 100

// Conversion of a number to an int, truncating; values outside the int
// range (and NaN) give INT_MIN instead of undefined behaviour.
inline int luai_num2int(lua_Number d) {
    return (d > -2147483649.0 && d < 2147483648.0) ? static_cast<int>(d) : INT_MIN;
}
#define lua_number2int(i, d) ((i) = lua::luai_num2int(d))

// True with *k set when d is exactly an int.
inline bool luai_numisint(lua_Number d, int* k) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
    int i = static_cast<int>(d);
    if (static_cast<lua_Number>(i) != d) return false;
    *k = i;
    return true;
}

}  // namespace lua

#endif
