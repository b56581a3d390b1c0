// Public C interface of the script language: the state, the value stack, calls,
// errors, coroutines, the collector controls and the debug interface.
#ifndef LUA_H
#define LUA_H

#include <cstdarg>
#include <cstddef>

#define LUA_VERSION "Lua 5.0.2"

// Option for multiple returns in lua_call / lua_pcall.
#define LUA_MULTRET (-1)

// Pseudo-indices.
#define LUA_REGISTRYINDEX (-10000)
#define LUA_GLOBALSINDEX (-10001)
#define lua_upvalueindex(i) (LUA_GLOBALSINDEX - (i))
// Indices below this one read the registry's value at the integer key
// LUA_REGISTRYREFBASE - index, so lua_refindex(n) names registry[n].
#define LUA_REGISTRYREFBASE (-40000)
#define lua_refindex(n) (LUA_REGISTRYREFBASE - (n))

// Status codes of lua_pcall, lua_load and lua_resume.
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

struct lua_State;
typedef struct lua_State lua_State;

typedef int (*lua_CFunction)(lua_State* L);

// Functions that read or write chunks for lua_load and lua_dump.
typedef const char* (*lua_Chunkreader)(lua_State* L, void* ud, size_t* sz);
typedef int (*lua_Chunkwriter)(lua_State* L, const void* p, size_t sz, void* ud);

// The allocator every block of a state goes through: (user data, old block,
// old size, new size, reserved (always 0), allocation kind). A new size of 0
// frees the block and answers null; otherwise the answer is a block of the new
// size holding the old contents (null when the memory cannot be had). The kind
// is 0, or 1 for growth of the shared text buffer.
typedef void* (*lua_Allocator)(void* ud, void* block, size_t oldsize, size_t newsize,
                               int reserved, int kind);

// Basic types.
#define LUA_TNONE (-1)
#define LUA_TNIL 0
#define LUA_TBOOLEAN 1
#define LUA_TLIGHTUSERDATA 2
#define LUA_TNUMBER 3
#define LUA_TSTRING 4
#define LUA_TTABLE 5
#define LUA_TFUNCTION 6
#define LUA_TUSERDATA 7
#define LUA_TTHREAD 8
#define LUA_TWSTRING 9

// Minimum stack space available to a C function.
#define LUA_MINSTACK 20

typedef double lua_Number;
// One character of a wide string (a UTF-16 code unit).
typedef char16_t lua_WChar;

#define LUA_API extern

// State manipulation.
LUA_API lua_State* lua_open(void);
LUA_API lua_State* lua_newstate(lua_Allocator f, void* ud);
LUA_API void lua_close(lua_State* L);
LUA_API lua_State* lua_newthread(lua_State* L);
LUA_API lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf);
// Whether code of L's state (any of its threads) runs now, inside a
// protected call or a resume (an extension): a state whose code does not
// run may be closed at once, also from a call of another state.
LUA_API int lua_isrunning(lua_State* L);

// Basic stack manipulation.
LUA_API int lua_gettop(lua_State* L);
LUA_API void lua_settop(lua_State* L, int idx);
LUA_API void lua_pushvalue(lua_State* L, int idx);
LUA_API void lua_remove(lua_State* L, int idx);
LUA_API void lua_insert(lua_State* L, int idx);
LUA_API void lua_replace(lua_State* L, int idx);
LUA_API int lua_checkstack(lua_State* L, int sz);
LUA_API void lua_xmove(lua_State* from, lua_State* to, int n);

// Access functions (stack -> C).
LUA_API int lua_isnumber(lua_State* L, int idx);
LUA_API int lua_isstring(lua_State* L, int idx);
LUA_API int lua_iscfunction(lua_State* L, int idx);
LUA_API int lua_isuserdata(lua_State* L, int idx);
LUA_API int lua_type(lua_State* L, int idx);
LUA_API const char* lua_typename(lua_State* L, int tp);

LUA_API int lua_equal(lua_State* L, int idx1, int idx2);
LUA_API int lua_rawequal(lua_State* L, int idx1, int idx2);
LUA_API int lua_lessthan(lua_State* L, int idx1, int idx2);

LUA_API lua_Number lua_tonumber(lua_State* L, int idx);
LUA_API int lua_toboolean(lua_State* L, int idx);
LUA_API const char* lua_tostring(lua_State* L, int idx);
LUA_API const lua_WChar* lua_towstring(lua_State* L, int idx);
LUA_API size_t lua_strlen(lua_State* L, int idx);
LUA_API lua_CFunction lua_tocfunction(lua_State* L, int idx);
LUA_API void* lua_touserdata(lua_State* L, int idx);
LUA_API lua_State* lua_tothread(lua_State* L, int idx);
LUA_API const void* lua_topointer(lua_State* L, int idx);
// For a table: its raw field "n" when that is a number, else the largest
// integer key holding a value (see the reference of the C interface).
LUA_API int lua_gettablesize(lua_State* L, int idx);

// Push functions (C -> stack). Every push grows the stack when needed.
LUA_API void lua_pushnil(lua_State* L);
LUA_API void lua_pushnumber(lua_State* L, lua_Number n);
LUA_API void lua_pushlstring(lua_State* L, const char* s, size_t l);
LUA_API void lua_pushstring(lua_State* L, const char* s);
LUA_API void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t l);
LUA_API void lua_pushwstring(lua_State* L, const lua_WChar* s);
LUA_API const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp);
LUA_API const char* lua_pushfstring(lua_State* L, const char* fmt, ...);
LUA_API void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
LUA_API void lua_pushboolean(lua_State* L, int b);
LUA_API void lua_pushlightuserdata(lua_State* L, void* p);
// A full userdata that holds exactly the pointer p; lua_touserdata answers p.
LUA_API void lua_pushboxeduserdata(lua_State* L, void* p);

// Get functions (Lua -> stack).
LUA_API void lua_gettable(lua_State* L, int idx);
LUA_API void lua_rawget(lua_State* L, int idx);
LUA_API void lua_rawgeti(lua_State* L, int idx, int n);
LUA_API void lua_newtable(lua_State* L);
LUA_API void* lua_newuserdata(lua_State* L, size_t sz);
LUA_API int lua_getmetatable(lua_State* L, int objindex);
LUA_API void lua_getfenv(lua_State* L, int idx);
// Pushes the metatable shared by every value of type tag (1 to 10).
LUA_API void lua_gettypemetatable(lua_State* L, int tag);

// Set functions (stack -> Lua).
LUA_API void lua_settable(lua_State* L, int idx);
LUA_API void lua_rawset(lua_State* L, int idx);
LUA_API void lua_rawseti(lua_State* L, int idx, int n);
LUA_API int lua_setmetatable(lua_State* L, int objindex);
LUA_API int lua_setfenv(lua_State* L, int idx);
// Pops a table and makes it the metatable shared by every value of type tag.
LUA_API void lua_settypemetatable(lua_State* L, int tag);

// "load" and "call" functions (load and run Lua code).
LUA_API void lua_call(lua_State* L, int nargs, int nresults);
LUA_API int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
LUA_API int lua_cpcall(lua_State* L, lua_CFunction func, void* ud);
LUA_API int lua_load(lua_State* L, lua_Chunkreader reader, void* dt, const char* chunkname);
LUA_API int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data);

// Coroutine functions.
LUA_API int lua_yield(lua_State* L, int nresults);
LUA_API int lua_resume(lua_State* L, int narg);
// Whether the C function running in L could yield now (an extension): 0
// where lua_yield would raise its error (no coroutine to yield, a C call or
// a protected call between the function and its coroutine).
LUA_API int lua_canyield(lua_State* L);
// How many more calls from C the thread L may nest before the language
// refuses the next with "C stack overflow" (an extension). Each thread
// counts its own: a new coroutine starts with the whole count.
LUA_API int lua_ccallroom(lua_State* L);

// Garbage-collection functions (sizes in kilobytes).
LUA_API int lua_getgcthreshold(lua_State* L);
LUA_API int lua_getgccount(lua_State* L);
LUA_API void lua_setgcthreshold(lua_State* L, int newthreshold);

// Miscellaneous functions.
LUA_API const char* lua_version(void);
LUA_API int lua_error(lua_State* L);
LUA_API int lua_next(lua_State* L, int idx);
LUA_API void lua_concat(lua_State* L, int n);
LUA_API int lua_pushupvalues(lua_State* L);
// Number of 16-bit characters before the first zero character of s.
LUA_API size_t lua_wstrlen(const lua_WChar* s);

// Some useful macros.
#define lua_boxpointer(L, u) (*(void**)(lua_newuserdata(L, sizeof(void*))) = (u))
#define lua_unboxpointer(L, i) (*(void**)(lua_touserdata(L, i)))

#define lua_pop(L, n) lua_settop(L, -(n)-1)

#define lua_register(L, n, f) (lua_pushstring(L, n), lua_pushcfunction(L, f), lua_settable(L, LUA_GLOBALSINDEX))

#define lua_pushcfunction(L, f) lua_pushcclosure(L, f, 0)

#define lua_isfunction(L, n) (lua_type(L, n) == LUA_TFUNCTION)
#define lua_istable(L, n) (lua_type(L, n) == LUA_TTABLE)
#define lua_islightuserdata(L, n) (lua_type(L, n) == LUA_TLIGHTUSERDATA)
#define lua_isnil(L, n) (lua_type(L, n) == LUA_TNIL)
#define lua_isboolean(L, n) (lua_type(L, n) == LUA_TBOOLEAN)
#define lua_iswstring(L, n) (lua_type(L, n) == LUA_TWSTRING)
#define lua_isnone(L, n) (lua_type(L, n) == LUA_TNONE)
#define lua_isnoneornil(L, n) (lua_type(L, n) <= 0)

#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)

// Compatibility macros and functions.
#define lua_getregistry(L) lua_pushvalue(L, LUA_REGISTRYINDEX)
#define lua_setglobal(L, s) (lua_pushstring(L, s), lua_insert(L, -2), lua_settable(L, LUA_GLOBALSINDEX))
#define lua_getglobal(L, s) (lua_pushstring(L, s), lua_gettable(L, LUA_GLOBALSINDEX))

// References (implemented by the auxiliary library).
#define LUA_NOREF (-2)
#define LUA_REFNIL (-1)
#define lua_ref(L, lock) ((lock) ? luaL_ref(L, LUA_REGISTRYINDEX) : \
    (lua_pushstring(L, "unlocked references are obsolete"), lua_error(L), 0))
#define lua_unref(L, ref) luaL_unref(L, LUA_REGISTRYINDEX, (ref))
#define lua_getref(L, ref) lua_rawgeti(L, LUA_REGISTRYINDEX, ref)

// Number conversion and formatting.
#define LUA_NUMBER_SCAN "%lf"
#define LUA_NUMBER_FMT "%.14g"

// Debug interface.
#define LUA_HOOKCALL 0
#define LUA_HOOKRET 1
#define LUA_HOOKLINE 2
#define LUA_HOOKCOUNT 3
#define LUA_HOOKTAILRET 4

#define LUA_MASKCALL (1 << LUA_HOOKCALL)
#define LUA_MASKRET (1 << LUA_HOOKRET)
#define LUA_MASKLINE (1 << LUA_HOOKLINE)
#define LUA_MASKCOUNT (1 << LUA_HOOKCOUNT)

#define LUA_IDSIZE 60

struct lua_Debug;
typedef struct lua_Debug lua_Debug;

typedef void (*lua_Hook)(lua_State* L, lua_Debug* ar);

LUA_API int lua_getstack(lua_State* L, int level, lua_Debug* ar);
LUA_API int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar);
LUA_API const char* lua_getlocal(lua_State* L, const lua_Debug* ar, int n);
LUA_API const char* lua_setlocal(lua_State* L, const lua_Debug* ar, int n);
LUA_API const char* lua_getupvalue(lua_State* L, int funcindex, int n);
LUA_API const char* lua_setupvalue(lua_State* L, int funcindex, int n);

LUA_API int lua_sethook(lua_State* L, lua_Hook func, int mask, int count);
LUA_API lua_Hook lua_gethook(lua_State* L);
LUA_API int lua_gethookmask(lua_State* L);
LUA_API int lua_gethookcount(lua_State* L);

struct lua_Debug {
    int event;
    const char* name;       // (n)
    const char* namewhat;   // (n) "global", "local", "field", "method" or ""
    const char* what;       // (S) "Lua", "C", "main", "tail"
    const char* source;     // (S)
    int currentline;        // (l)
    int nups;               // (u) number of upvalues
    int linedefined;        // (S)
    char short_src[LUA_IDSIZE];  // (S)
    // private part
    int i_ci;  // active function (call-info index); 0 for a lost tail call
};

#endif
