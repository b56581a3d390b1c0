// Fuzzes the string library with chosen patterns, formats and binary
// formats: string.find, gfind and gsub with a pattern and a subject,
// string.format with a format over a fixed mix of arguments, string.pack and
// string.unpack, and string.lualex. Every call runs inside a protected call;
// errors are expected, crashes and hangs are not.
//
// Input layout: byte 0 picks the operation, byte 1 the length of the first
// text (pattern or format), the rest is split into that text and the second
// (subject or data).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

constexpr size_t kMaxSubject = 64;
// A pattern with many repetition items backtracks in polynomial time of high
// degree on a long subject; a few keep each run short.
constexpr int kMaxRepetitions = 3;

// A state of its own for each input, closed when the input is done: nothing a
// run allocates outlives it, so LeakSanitizer reports only real leaks.
using StatePtr = std::unique_ptr<lua_State, decltype(&lua_close)>;

StatePtr NewState() {
    StatePtr s(lua_open(), &lua_close);
    luaopen_string(s.get());
    lua_settop(s.get(), 0);
    return s;
}

// A pack format may ask for records of any size; runs of more than six digits
// (records beyond a megabyte) are left out to keep each run small.
bool HasHugeCount(const char* f, size_t n) {
    int digits = 0;
    for (size_t i = 0; i < n; i++) {
        digits = (f[i] >= '0' && f[i] <= '9') ? digits + 1 : 0;
        if (digits > 6) return true;
    }
    return false;
}

int CountRepetitions(const char* p, size_t n) {
    int count = 0;
    for (size_t i = 0; i < n; i++)
        if (p[i] == '*' || p[i] == '+' || p[i] == '-' || p[i] == '?') count++;
    return count;
}

void PushStringFunction(lua_State* L, const char* name) {
    lua_pushstring(L, "string");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

// Runs the function and arguments pushed above base; the results are dropped.
void Call(lua_State* L, int base) {
    lua_pcall(L, lua_gettop(L) - base - 1, 0, 0);
    lua_settop(L, base);
}

// Pushes a fixed mix of argument types for string.format and string.pack.
int PushMixedArguments(lua_State* L) {
    static const char16_t kWide[] = u"w\x263A\"\\";
    lua_pushnumber(L, 42);
    lua_pushstring(L, "text");
    lua_pushlwstring(L, reinterpret_cast<const lua_WChar*>(kWide), 4);
    lua_pushboolean(L, 1);
    lua_pushnil(L);
    lua_pushnumber(L, 1e308);
    lua_pushnumber(L, -7.25);
    static const char kLong[] =
        "zero\0byte and a string longer than one hundred characters, which format keeps whole "
        "when no precision is given";
    lua_pushlstring(L, kLong, sizeof kLong - 1);
    lua_pushnumber(L, -1);
    lua_pushnumber(L, 4294967296.5);
    return 10;
}

void RunGfind(lua_State* L, int base, const char* p, size_t pl, const char* s, size_t sl) {
    PushStringFunction(L, "gfind");
    lua_pushlstring(L, s, sl);
    lua_pushlstring(L, p, pl);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_settop(L, base);
        return;
    }
    for (int i = 0; i < 100; i++) {  // an empty match advances one position each time
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 1, 0) != 0 || lua_isnil(L, -1)) break;
        lua_pop(L, 1);
    }
    lua_settop(L, base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    StatePtr state = NewState();
    lua_State* L = state.get();
    int base = lua_gettop(L);
    int op = data[0] % 8;
    size_t first = data[1];
    const char* text = reinterpret_cast<const char*>(data + 2);
    size_t rest = size - 2;
    if (first > rest) first = rest;
    const char* second = text + first;
    size_t secondLen = rest - first;
    if (secondLen > kMaxSubject) secondLen = kMaxSubject;

    switch (op) {
        case 0:
        case 1:
        case 2: {  // find, gsub, gfind
            if (CountRepetitions(text, first) > kMaxRepetitions) return 0;
            if (op == 2) {
                RunGfind(L, base, text, first, second, secondLen);
                break;
            }
            PushStringFunction(L, op == 0 ? "find" : "gsub");
            lua_pushlstring(L, second, secondLen);
            lua_pushlstring(L, text, first);
            if (op == 0) {
                lua_pushnumber(L, static_cast<lua_Number>(data[1] % 8) - 3);  // init, also negative
            } else {
                lua_pushstring(L, "<%1>");
            }
            Call(L, base);
            break;
        }
        case 3:  // format
            PushStringFunction(L, "format");
            lua_pushlstring(L, text, rest);
            PushMixedArguments(L);
            Call(L, base);
            break;
        case 4:  // pack
            if (HasHugeCount(text, rest)) return 0;
            PushStringFunction(L, "pack");
            lua_pushlstring(L, text, rest);
            PushMixedArguments(L);
            Call(L, base);
            break;
        case 5:  // unpack
            PushStringFunction(L, "unpack");
            lua_pushlstring(L, second, rest - first);
            lua_pushlstring(L, text, first);
            lua_pushnumber(L, static_cast<lua_Number>(data[1] % 5) - 1);
            Call(L, base);
            break;
        default:  // lualex, byte and wide mode
            PushStringFunction(L, "lualex");
            lua_pushlstring(L, text, rest);
            lua_pushnumber(L, op - 6);
            Call(L, base);
            break;
    }
    return 0;
}
