// Base library (global functions); it opens the coroutine library as well.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text/utf.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/luaerrorplace.h"
#include "lua/lualib.h"

// A wide string is written as UTF-8: a pair of surrogates as one character,
// a surrogate without its partner in its own three-byte form.
static void writeWide(const lua_WChar* s) {
    const std::string out = base::Utf16ToUtf8(s, base::UnpairedSurrogate::kEncode);
    fwrite(out.data(), 1, out.size(), stdout);
}

static int luaB_print(lua_State* L) {
    int n = lua_gettop(L);  // number of arguments
    lua_getglobal(L, "towstring");
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= n; i++) {
        if (i > 1) fputs("\t", stdout);
        if (lua_type(L, i) == LUA_TWSTRING) {
            lua_pushvalue(L, -2);  // function to be called
            lua_pushvalue(L, i);  // value to print
            lua_call(L, 1, 1);
            const lua_WChar* s = lua_towstring(L, -1);  // get result
            if (s == NULL) return luaL_error(L, "`tostring' must return a string to `print'");
            writeWide(s);
        } else {
            lua_pushvalue(L, -1);  // function to be called
            lua_pushvalue(L, i);  // value to print
            lua_call(L, 1, 1);
            const char* s = lua_tostring(L, -1);  // get result
            if (s == NULL) return luaL_error(L, "`tostring' must return a string to `print'");
            fputs(s, stdout);
        }
        lua_pop(L, 1);  // pop result
    }
    fputs("\n", stdout);
    return 0;
}

// The conversion of strtoul on the 32-bit platform scripts were written for:
// optional blanks and sign, an optional 0x before base-16 digits, the digits;
// an overflow gives 4294967295 and a minus sign negates modulo 2^32.
static bool strtoul32(const char* s, int base, unsigned long* result, const char** end) {
    const char* p = s;
    while (isspace(static_cast<unsigned char>(*p))) p++;
    bool neg = false;
    if (*p == '+' || *p == '-') {
        neg = (*p == '-');
        p++;
    }
    if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
    const char* digits = p;
    unsigned long long v = 0;
    bool overflow = false;
    for (;; p++) {
        int c = static_cast<unsigned char>(*p);
        int d;
        if (isdigit(c)) d = c - '0';
        else if (isalpha(c)) d = tolower(c) - 'a' + 10;
        else break;
        if (d >= base) break;
        v = v * base + d;
        if (v > 0xFFFFFFFFull) {
            overflow = true;
            v = 0xFFFFFFFFull;
        }
    }
    if (p == digits) {
        *end = s;
        return false;
    }
    *end = p;
    uint32_t r = static_cast<uint32_t>(v);
    if (neg && !overflow) r = static_cast<uint32_t>(0u - r);
    *result = r;
    return true;
}

static int tonumberBase(lua_State* L, const char* s1, int base) {
    const char* s2;
    unsigned long n;
    if (strtoul32(s1, base, &n, &s2)) {  // at least one valid digit?
        while (isspace(static_cast<unsigned char>(*s2))) s2++;  // skip trailing spaces
        if (*s2 == '\0') {  // no invalid trailing characters?
            lua_pushnumber(L, static_cast<lua_Number>(n));
            return 1;
        }
    }
    lua_pushnil(L);  // else not a number
    return 1;
}

static int luaB_tonumber(lua_State* L) {
    int base = luaL_optint(L, 2, 10);
    if (base == 10) {  // standard conversion
        luaL_checkany(L, 1);
        if (lua_isnumber(L, 1)) {
            lua_pushnumber(L, lua_tonumber(L, 1));
            return 1;
        }
    } else {
        if (lua_type(L, 1) == LUA_TWSTRING) {
            luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
            size_t len = lua_strlen(L, 1);
            if (len > 99) {
                lua_pushnil(L);
                return 1;
            }
            const lua_WChar* ws = lua_towstring(L, 1);
            char bytes[100];
            for (size_t i = 0; i < len; i++) bytes[i] = static_cast<char>(ws[i] & 0xFF);
            bytes[len] = '\0';
            return tonumberBase(L, bytes, base);
        }
        const char* s1 = luaL_checkstring(L, 1);
        luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
        return tonumberBase(L, s1, base);
    }
    lua_pushnil(L);  // else not a number
    return 1;
}

static int luaB_error(lua_State* L) {
    int level = luaL_optint(L, 2, 1);
    luaL_checkany(L, 1);
    if (!lua_isstring(L, 1) || level == 0) {
        lua_pushvalue(L, 1);  // propagate error message without changes
        // A value that is no text keeps where it was raised beside it.
        if (level > 0) lua_noteerrorvalueplace(L, level);
    } else {  // add extra information
        luaL_where(L, level);
        lua_pushvalue(L, 1);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

static int luaB_getmetatable(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_getmetatable(L, 1)) {
        lua_pushnil(L);
        return 1;  // no metatable
    }
    luaL_getmetafield(L, 1, "__metatable");
    return 1;  // returns either __metatable field (if present) or metatable
}

static int luaB_setmetatable(lua_State* L) {
    int t = lua_type(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
    if (luaL_getmetafield(L, 1, "__metatable")) luaL_error(L, "cannot change a protected metatable");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

static void getfunc(lua_State* L) {
    if (lua_isfunction(L, 1)) {
        lua_pushvalue(L, 1);
    } else {
        lua_Debug ar;
        int level = luaL_optint(L, 1, 1);
        luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
        if (lua_getstack(L, level, &ar) == 0) luaL_argerror(L, 1, "invalid level");
        lua_getinfo(L, "f", &ar);
        if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
    }
}

static int aux_getfenv(lua_State* L) {
    lua_getfenv(L, -1);
    lua_pushliteral(L, "__fenv");
    lua_rawget(L, -2);
    return !lua_isnil(L, -1);
}

static int luaB_getfenv(lua_State* L) {
    getfunc(L);
    if (!aux_getfenv(L)) lua_pop(L, 1);  // __fenv not defined? remove it, to return real environment
    return 1;
}

static int luaB_setfenv(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    getfunc(L);
    if (aux_getfenv(L)) luaL_error(L, "`setfenv' cannot change a protected environment");  // __fenv defined?
    else lua_pop(L, 2);  // remove __fenv and real environment table
    lua_pushvalue(L, 2);
    if (lua_isnumber(L, 1) && lua_tonumber(L, 1) == 0) {
        lua_replace(L, LUA_GLOBALSINDEX);
    } else if (lua_setfenv(L, -2) == 0) {
        luaL_error(L, "`setfenv' cannot change environment of given function");
    }
    return 0;
}

static int luaB_rawequal(lua_State* L) {
    luaL_checkany(L, 1);
    luaL_checkany(L, 2);
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

static int luaB_rawget(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

static int luaB_rawset(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checkany(L, 2);
    luaL_checkany(L, 3);
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 1;
}

static int luaB_gcinfo(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(lua_getgccount(L)));
    lua_pushnumber(L, static_cast<lua_Number>(lua_getgcthreshold(L)));
    return 2;
}

static int luaB_collectgarbage(lua_State* L) {
    lua_setgcthreshold(L, luaL_optint(L, 1, 0));
    return 0;
}

static int luaB_type(lua_State* L) {
    luaL_checkany(L, 1);
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

static int luaB_next(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);  // create a 2nd argument if there isn't one
    if (lua_next(L, 1)) return 2;
    lua_pushnil(L);
    return 1;
}

static int luaB_pairs(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushliteral(L, "next");
    lua_rawget(L, LUA_GLOBALSINDEX);  // return generator,
    lua_pushvalue(L, 1);  // state,
    lua_pushnil(L);  // and initial value
    return 3;
}

static int luaB_ipairs(lua_State* L) {
    lua_Number i = lua_tonumber(L, 2);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (i == 0 && lua_isnone(L, 2)) {  // `for' start?
        lua_pushliteral(L, "ipairs");
        lua_rawget(L, LUA_GLOBALSINDEX);  // return generator,
        lua_pushvalue(L, 1);  // state,
        lua_pushnumber(L, 0);  // and initial value
        return 3;
    }
    i++;  // `for' step: next value
    lua_pushnumber(L, i);
    int k = (i >= -2147483648.0 && i <= 2147483647.0) ? static_cast<int>(i) : 0;
    lua_rawgeti(L, 1, k);
    return (lua_isnil(L, -1)) ? 0 : 2;
}

static int load_aux(lua_State* L, int status) {
    if (status == 0) return 1;  // OK?
    lua_pushnil(L);
    lua_insert(L, -2);  // put before error message
    return 2;  // return nil plus error message
}

static int luaB_loadstring(lua_State* L) {
    size_t l;
    const char* s = luaL_checklstring(L, 1, &l);
    const char* chunkname = luaL_optstring(L, 2, s);
    return load_aux(L, luaL_loadbuffer(L, s, l, chunkname));
}

static int luaB_loadfile(lua_State* L) {
    const char* fname = luaL_optstring(L, 1, NULL);
    return load_aux(L, luaL_loadfile(L, fname));
}

static int luaB_dofile(lua_State* L) {
    const char* fname = luaL_optstring(L, 1, NULL);
    int status = luaL_loadfile(L, fname);
    if (status != 0) lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

static int luaB_assert(lua_State* L) {
    luaL_checkany(L, 1);
    if (!lua_toboolean(L, 1)) return luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
    lua_settop(L, 1);
    return 1;
}

static int luaB_unpack(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    int n = luaL_getn(L, 1);
    if (n < 0) n = 0;
    luaL_checkstack(L, n, "table too big to unpack");
    for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);  // push arg[1...n]
    return n;
}

static int luaB_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
    lua_pushboolean(L, (status == 0));
    lua_insert(L, 1);
    return lua_gettop(L);  // return status + all results
}

static int luaB_xpcall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1);  // put error function under function to be called
    int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, (status == 0));
    lua_replace(L, 1);
    return lua_gettop(L);  // return status + all results
}

static int luaB_tostring(lua_State* L) {
    char buff[128];
    luaL_checkany(L, 1);
    if (luaL_callmeta(L, 1, "__tostring")) return 1;  // is there a metafield? use its value
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER:
            lua_pushstring(L, lua_tostring(L, 1));
            return 1;
        case LUA_TSTRING:
            lua_pushvalue(L, 1);
            return 1;
        case LUA_TWSTRING: {  // the low 8 bits of each character
            size_t len = lua_strlen(L, 1);
            const lua_WChar* ws = lua_towstring(L, 1);
            std::string bytes(len, '\0');
            for (size_t i = 0; i < len; i++) bytes[i] = static_cast<char>(ws[i] & 0xFF);
            lua_pushlstring(L, bytes.data(), len);
            return 1;
        }
        case LUA_TBOOLEAN:
            lua_pushstring(L, (lua_toboolean(L, 1) ? "true" : "false"));
            return 1;
        case LUA_TTABLE:
            snprintf(buff, sizeof(buff), "table: %p", lua_topointer(L, 1));
            break;
        case LUA_TFUNCTION:
            snprintf(buff, sizeof(buff), "function: %p", lua_topointer(L, 1));
            break;
        case LUA_TUSERDATA:
        case LUA_TLIGHTUSERDATA:
            snprintf(buff, sizeof(buff), "userdata: %p", lua_touserdata(L, 1));
            break;
        case LUA_TTHREAD:
            snprintf(buff, sizeof(buff), "thread: %p", static_cast<void*>(lua_tothread(L, 1)));
            break;
        case LUA_TNIL:
            lua_pushliteral(L, "nil");
            return 1;
        default:
            lua_pushliteral(L, "?");
            return 1;
    }
    lua_pushstring(L, buff);
    return 1;
}

static void pushWideText(lua_State* L, const char* s) {
    std::u16string w;
    for (const char* p = s; *p; p++) w += static_cast<char16_t>(static_cast<unsigned char>(*p));
    lua_pushlwstring(L, w.data(), w.size());
}

static int luaB_towstring(lua_State* L) {
    char buff[128];
    switch (lua_type(L, 1)) {
        case LUA_TWSTRING:
            lua_pushvalue(L, 1);
            return 1;
        case LUA_TNUMBER: {
            lua_pushvalue(L, 1);
            lua_towstring(L, -1);  // converts the copy in place
            return 1;
        }
        case LUA_TSTRING: {  // each byte sign-extended to one character
            size_t len;
            const char* s = lua_tostring(L, 1);
            len = lua_strlen(L, 1);
            std::u16string w(len, u'\0');
            for (size_t i = 0; i < len; i++) w[i] = static_cast<char16_t>(static_cast<signed char>(s[i]));
            lua_pushlwstring(L, w.data(), len);
            return 1;
        }
        case LUA_TNIL:
            pushWideText(L, "nil");
            return 1;
        case LUA_TTABLE:
        case LUA_TFUNCTION:
        case LUA_TTHREAD:
            snprintf(buff, sizeof(buff), "%.40s: %p", lua_typename(L, lua_type(L, 1)), lua_topointer(L, 1));
            pushWideText(L, buff);
            return 1;
        case LUA_TUSERDATA:
            snprintf(buff, sizeof(buff), "%.40s: %p", lua_typename(L, lua_type(L, 1)), lua_touserdata(L, 1));
            pushWideText(L, buff);
            return 1;
        default:
            luaL_argerror(L, 1, "value expected");
            return 0;
    }
}

static int luaB_newproxy(lua_State* L) {
    lua_settop(L, 1);
    lua_newuserdata(L, 0);  // create proxy
    if (lua_toboolean(L, 1) == 0) return 1;  // no metatable
    if (lua_isboolean(L, 1)) {
        lua_newtable(L);  // create a new metatable `m' ...
        lua_pushvalue(L, -1);  // ... and mark `m' as a valid metatable
        lua_pushboolean(L, 1);
        lua_rawset(L, lua_upvalueindex(1));  // weaktable[m] = true
    } else {
        int validproxy = 0;  // to check if weaktable[metatable(u)] == true
        if (lua_getmetatable(L, 1)) {
            lua_rawget(L, lua_upvalueindex(1));
            validproxy = lua_toboolean(L, -1);
            lua_pop(L, 1);  // remove value
        }
        luaL_argcheck(L, validproxy, 1, "boolean or proxy expected");
        lua_getmetatable(L, 1);  // metatable is valid; get it
    }
    lua_setmetatable(L, 2);
    return 1;
}

// `require' function

#define REQTAB "_LOADED"
#define LUA_PATH "LUA_PATH"
#define LUA_PATH_SEP ';'
#define LUA_PATH_MARK '?'
#define LUA_PATH_DEFAULT "?;?.lua"

// Pushes the search path.
static void pushpath(lua_State* L) {
    lua_getglobal(L, LUA_PATH);  // try global variable
    if (lua_type(L, -1) == LUA_TSTRING) return;
    lua_pop(L, 1);
    const char* path = getenv(LUA_PATH);  // else try environment variable
    lua_pushstring(L, path ? path : LUA_PATH_DEFAULT);  // else use default
}

static const char* pushnextpath(lua_State* L, const char* path) {
    const char* l;
    if (*path == '\0') return NULL;  // no more paths
    if (*path == LUA_PATH_SEP) path++;  // skip separator
    l = strchr(path, LUA_PATH_SEP);  // find next separator
    if (l == NULL) l = path + strlen(path);
    lua_pushlstring(L, path, l - path);  // directory name
    return l;
}

static void pushcomposename(lua_State* L) {
    const char* path = lua_tostring(L, -1);
    const char* wild;
    int n = 1;
    while ((wild = strchr(path, LUA_PATH_MARK)) != NULL) {
        // is there stack space for prefix, name, and eventual last sufix?
        luaL_checkstack(L, 3, "too many marks in a path component");
        lua_pushlstring(L, path, wild - path);  // push prefix
        lua_pushvalue(L, 1);  // push package name (in place of MARK)
        path = wild + 1;  // continue after MARK
        n += 2;
    }
    lua_pushstring(L, path);  // push last sufix (`n' already includes this)
    lua_concat(L, n);
}

static int luaB_require(lua_State* L) {
    int status = LUA_ERRFILE;  // not found (yet)
    luaL_checkstring(L, 1);
    lua_settop(L, 1);
    lua_getglobal(L, REQTAB);
    if (!lua_istable(L, 2)) return luaL_error(L, "`" REQTAB "' is not a table");
    lua_pushvalue(L, 1);  // check package's name in book-keeping table
    lua_rawget(L, 2);
    if (lua_toboolean(L, -1)) return 1;  // is it there? package is already loaded; return its result
    lua_settop(L, 2);
    pushpath(L);  // index 3: the path, kept on the stack while it is read
    const char* path = lua_tostring(L, 3);
    while (status == LUA_ERRFILE) {
        lua_settop(L, 3);  // reset stack position
        if ((path = pushnextpath(L, path)) == NULL) break;
        pushcomposename(L);
        status = luaL_loadfile(L, lua_tostring(L, -1));  // try to load it
    }
    switch (status) {
        case 0: {
            lua_getglobal(L, "_REQUIREDNAME");  // save previous name
            lua_insert(L, -2);  // put it below function
            lua_pushvalue(L, 1);
            lua_setglobal(L, "_REQUIREDNAME");  // set new name
            lua_call(L, 0, 1);  // run loaded module
            lua_insert(L, -2);  // put result below previous name
            lua_setglobal(L, "_REQUIREDNAME");  // reset to previous name
            if (lua_isnil(L, -1)) {  // no/nil return?
                lua_pushboolean(L, 1);
                lua_replace(L, -2);  // replace to true
            }
            lua_pushvalue(L, 1);
            lua_pushvalue(L, -2);
            lua_rawset(L, 2);  // mark it as loaded
            return 1;  // return value
        }
        case LUA_ERRFILE: {  // file not found
            return luaL_error(L, "could not load package `%s' from path `%s'", lua_tostring(L, 1), lua_tostring(L, 3));
        }
        default: {
            return luaL_error(L, "error loading package `%s' (%s)", lua_tostring(L, 1), lua_tostring(L, -1));
        }
    }
}

static const luaL_reg base_funcs[] = {
    {"error", luaB_error},
    {"getmetatable", luaB_getmetatable},
    {"setmetatable", luaB_setmetatable},
    {"getfenv", luaB_getfenv},
    {"setfenv", luaB_setfenv},
    {"next", luaB_next},
    {"ipairs", luaB_ipairs},
    {"pairs", luaB_pairs},
    {"print", luaB_print},
    {"tonumber", luaB_tonumber},
    {"tostring", luaB_tostring},
    {"towstring", luaB_towstring},
    {"type", luaB_type},
    {"assert", luaB_assert},
    {"unpack", luaB_unpack},
    {"rawequal", luaB_rawequal},
    {"rawget", luaB_rawget},
    {"rawset", luaB_rawset},
    {"pcall", luaB_pcall},
    {"xpcall", luaB_xpcall},
    {"collectgarbage", luaB_collectgarbage},
    {"gcinfo", luaB_gcinfo},
    {"loadfile", luaB_loadfile},
    {"dofile", luaB_dofile},
    {"loadstring", luaB_loadstring},
    {"require", luaB_require},
    {NULL, NULL},
};

static void base_open(lua_State* L) {
    lua_pushliteral(L, "_G");
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_rawset(L, LUA_GLOBALSINDEX);  // set global _G
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    luaL_openlib(L, NULL, base_funcs, 0);  // open lib into global table
    lua_pushliteral(L, "_VERSION");
    lua_pushliteral(L, LUA_VERSION);
    lua_rawset(L, -3);  // set global _VERSION
    // `newproxy' needs a weaktable as upvalue
    lua_pushliteral(L, "newproxy");
    lua_newtable(L);  // new table `w'
    lua_pushvalue(L, -1);  // `w' will be its own metatable
    lua_setmetatable(L, -2);
    lua_pushliteral(L, "__mode");
    lua_pushliteral(L, "k");
    lua_rawset(L, -3);  // metatable(w).__mode = "k"
    lua_pushcclosure(L, luaB_newproxy, 1);
    lua_rawset(L, -3);  // set global `newproxy'
    lua_pop(L, 1);  // the globals table
}

int luaopen_base(lua_State* L) {
    base_open(L);
    luaopen_coroutine(L);
    lua_pop(L, 1);  // the coroutine table
    lua_newtable(L);
    lua_setglobal(L, REQTAB);
    // The metatables shared by the values of each type, as they stand now.
    static const char* const typeslots[] = {"_boolean", "_lightuserdata", "_number", "_string", "_table",
                                            "_function", "_userdata", "_thread", "_wstring"};
    for (int tag = LUA_TBOOLEAN; tag <= LUA_TWSTRING; tag++) {
        lua_pushstring(L, typeslots[tag - 1]);
        lua_gettypemetatable(L, tag);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    return 0;
}
