// The os library: commands, files by name, the environment, the clock, dates
// and times, and locales, on the C library and the system calls.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lua/lauxlib.h"
#include "lua/lib/lfileresult.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::NumberToIntClamped;
using lua::lib::OptInt;
using lua::lib::PushResult;

int os_execute(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    int status = system(command);
    // a command's own exit code, as scripts expect it
    if (command != nullptr && status != -1 && WIFEXITED(status)) status = WEXITSTATUS(status);
    lua_pushnumber(L, status);
    return 1;
}

int os_remove(lua_State* L) {
    const char* filename = luaL_checkstring(L, 1);
    return PushResult(L, remove(filename) == 0, filename);
}

int os_rename(lua_State* L) {
    const char* fromname = luaL_checkstring(L, 1);
    const char* toname = luaL_checkstring(L, 2);
    return PushResult(L, rename(fromname, toname) == 0, fromname);
}

// A new, empty file of a name nobody else can take (created atomically).
int os_tmpname(lua_State* L) {
    char buff[] = P_tmpdir "/lua_XXXXXX";
    int fd = mkstemp(buff);
    if (fd == -1) return luaL_error(L, "unable to generate a unique filename in `tmpname'");
    close(fd);
    lua_pushstring(L, buff);
    return 1;
}

int os_getenv(lua_State* L) {
    lua_pushstring(L, getenv(luaL_checkstring(L, 1)));  // nil when absent
    return 1;
}

// The moment the program started (its static objects are made then), from
// which os.clock counts.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();

// The time elapsed since the program started, in seconds counted in whole
// milliseconds: the clock that scripts time their waits and animations with,
// as the C library of the platform they were written for keeps it (and not
// the processor time, which stands still while the program waits).
int os_clock(lua_State* L) {
    using std::chrono::milliseconds;
    const auto elapsed = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - kProgramStart);
    lua_pushnumber(L, static_cast<lua_Number>(elapsed.count()) / 1000);
    return 1;
}

void SetField(lua_State* L, const char* key, int value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void SetBoolField(lua_State* L, const char* key, int value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value);
    lua_rawset(L, -3);
}

int GetBoolField(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, -2);
    int res = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return res;
}

// A field of the date table at the top, plus delta; d = -2 makes the field
// required. Far-off values saturate instead of overflowing.
int GetField(lua_State* L, const char* key, int d, int delta = 0) {
    lua_pushstring(L, key);
    lua_gettable(L, -2);
    int64_t res;
    if (lua_isnumber(L, -1)) {
        res = NumberToIntClamped(lua_tonumber(L, -1));
    } else {
        if (d == -2) return luaL_error(L, "field `%s' missing in date table", key);
        res = d;
    }
    lua_pop(L, 1);
    return NumberToIntClamped(static_cast<lua_Number>(res + delta));
}

// A script number as a time value; false when it cannot be one.
bool ToTime(lua_Number d, time_t* t) {
    if (!(d > -9.2e18 && d < 9.2e18)) return false;
    *t = static_cast<time_t>(d);
    return true;
}

int os_date(lua_State* L) {
    const char* s = luaL_optstring(L, 1, "%c");
    lua_Number when = luaL_optnumber(L, 2, -1);
    time_t t;
    bool valid = ToTime(when, &t);
    if (valid && t == static_cast<time_t>(-1)) t = time(nullptr);  // no time given
    bool utc = *s == '!';
    if (utc) s++;
    struct tm stm;
    if (!valid || (utc ? gmtime_r(&t, &stm) : localtime_r(&t, &stm)) == nullptr) {
        lua_pushnil(L);
    } else if (strcmp(s, "*t") == 0) {
        lua_newtable(L);
        SetField(L, "sec", stm.tm_sec);
        SetField(L, "min", stm.tm_min);
        SetField(L, "hour", stm.tm_hour);
        SetField(L, "day", stm.tm_mday);
        SetField(L, "month", stm.tm_mon + 1);
        SetField(L, "year", stm.tm_year + 1900);
        SetField(L, "wday", stm.tm_wday + 1);
        SetField(L, "yday", stm.tm_yday + 1);
        SetBoolField(L, "isdst", stm.tm_isdst);
    } else {
        char b[256];
        size_t n = strftime(b, sizeof b, s, &stm);
        if (n == 0 && *s != '\0') return luaL_error(L, "`date' format too long");
        lua_pushlstring(L, b, n);
    }
    return 1;
}

int os_time(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushnumber(L, static_cast<lua_Number>(time(nullptr)));
        return 1;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);  // the table on top
    struct tm ts {};
    ts.tm_sec = GetField(L, "sec", 0);
    ts.tm_min = GetField(L, "min", 0);
    ts.tm_hour = GetField(L, "hour", 12);
    ts.tm_mday = GetField(L, "day", -2);
    ts.tm_mon = GetField(L, "month", -2, -1);
    ts.tm_year = GetField(L, "year", -2, -1900);
    ts.tm_isdst = GetBoolField(L, "isdst");
    time_t t = mktime(&ts);
    if (t == static_cast<time_t>(-1))
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(t));
    return 1;
}

int os_difftime(lua_State* L) {
    time_t t1, t2;
    if (!ToTime(luaL_checknumber(L, 1), &t1)) t1 = 0;
    if (!ToTime(luaL_optnumber(L, 2, 0), &t2)) t2 = 0;
    lua_pushnumber(L, difftime(t1, t2));
    return 1;
}

int os_setlocale(lua_State* L) {
    static const int kCategories[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
    static const char* const kCategoryNames[] = {"all", "collate", "ctype", "monetary", "numeric", "time", nullptr};
    const char* l = lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tostring(L, 1) : nullptr;
    int op = luaL_findstring(luaL_optstring(L, 2, "all"), kCategoryNames);
    luaL_argcheck(L, l || lua_isnoneornil(L, 1), 1, "string expected");
    luaL_argcheck(L, op != -1, 2, "invalid option");
    lua_pushstring(L, setlocale(kCategories[op], l));
    return 1;
}

int os_exit(lua_State* L) {
    exit(OptInt(L, 1, EXIT_SUCCESS));
}

const luaL_reg kOsLib[] = {
    {"clock", os_clock},
    {"date", os_date},
    {"difftime", os_difftime},
    {"execute", os_execute},
    {"exit", os_exit},
    {"getenv", os_getenv},
    {"remove", os_remove},
    {"rename", os_rename},
    {"setlocale", os_setlocale},
    {"time", os_time},
    {"tmpname", os_tmpname},
    {nullptr, nullptr},
};

}  // namespace

LUALIB_API int luaopen_os(lua_State* L) {
    luaL_openlib(L, LUA_OSLIBNAME, kOsLib, 0);
    return 1;
}
