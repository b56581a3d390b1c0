// The debug library: stack levels, function information, locals, upvalues,
// hooks, an interactive prompt and the traceback used as the error function
// of protected calls (also published as the global "_TRACEBACK").
#include <cstdio>
#include <cstring>

#include "lua/lauxlib.h"
#include "lua/lib/lnumconv.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

using lua::lib::CheckInt;
using lua::lib::NumberToIntClamped;
using lua::lib::OptInt;

// Expects the table on top: the two pushes move it to -3, and the raw set pops both, leaving it on
// top for the next field.
void SetStringField(lua_State* L, const char* key, const char* value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value);
    lua_rawset(L, -3);
}

void SetNumberField(lua_State* L, const char* key, int value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_rawset(L, -3);
}

// Describes a stack level or a function value as a table holding the fields that the option
// letters select.
int getinfo(lua_State* L) {
    lua_Debug ar;
    const char* options = luaL_optstring(L, 2, "flnSu");
    // `>' is how the interface is told to take the function from the stack;
    // a caller's option text must not smuggle it in
    luaL_argcheck(L, strchr(options, '>') == nullptr, 2, "invalid option");
    // A numeric string passes this test too, so "2" is taken as level 2.
    if (lua_isnumber(L, 1)) {
        if (!lua_getstack(L, NumberToIntClamped(lua_tonumber(L, 1)), &ar)) {
            lua_pushnil(L);  // level out of range
            return 1;
        }
    } else if (lua_isfunction(L, 1)) {
        // With `>' lua_getinfo pops the function from the top, so the function is pushed after the
        // option text. The text stays on the stack because options points into it until the loop
        // ends.
        lua_pushfstring(L, ">%s", options);
        options = lua_tostring(L, -1);
        lua_pushvalue(L, 1);
    } else {
        return luaL_argerror(L, 1, "function or level expected");
    }
    if (!lua_getinfo(L, options, &ar)) return luaL_argerror(L, 2, "invalid option");
    lua_newtable(L);
    // For a function value the first character is the added `>', which falls to the default case
    // and sets nothing.
    for (; *options; options++) {
        switch (*options) {
            case 'S':
                SetStringField(L, "source", ar.source);
                SetStringField(L, "short_src", ar.short_src);
                SetNumberField(L, "linedefined", ar.linedefined);
                SetStringField(L, "what", ar.what);
                break;
            case 'l':
                SetNumberField(L, "currentline", ar.currentline);
                break;
            case 'u':
                SetNumberField(L, "nups", ar.nups);
                break;
            case 'n':
                SetStringField(L, "name", ar.name);
                SetStringField(L, "namewhat", ar.namewhat);
                break;
            case 'f':
                lua_pushliteral(L, "func");
                // The stack is function, table, "func" here, so -3 is the function; once its copy
                // is pushed, -3 is the table for the raw set.
                lua_pushvalue(L, -3);  // the function lua_getinfo pushed
                lua_rawset(L, -3);
                break;
            default:
                break;
        }
    }
    return 1;
}

int getlocal(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, CheckInt(L, 1), &ar)) return luaL_argerror(L, 1, "level out of range");
    const char* name = lua_getlocal(L, &ar, CheckInt(L, 2));
    if (name) {
        // lua_getlocal has left the value on top; copying it above the name gives the result order
        // name, value.
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        return 2;
    }
    lua_pushnil(L);
    return 1;
}

int setlocal(lua_State* L) {
    lua_Debug ar;
    if (!lua_getstack(L, CheckInt(L, 1), &ar)) return luaL_argerror(L, 1, "level out of range");
    // lua_setlocal takes the new value from the top of the stack, so without this check the index
    // argument could be stored instead.
    luaL_checkany(L, 3);
    lua_pushstring(L, lua_setlocal(L, &ar, CheckInt(L, 2)));
    return 1;
}

// Shared by getupvalue and setupvalue. A C function or an index without an upvalue gives no
// results at all, rather than nil.
int AuxUpvalue(lua_State* L, bool get) {
    int n = CheckInt(L, 2);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1)) return 0;  // C upvalues stay out of reach
    const char* name = get ? lua_getupvalue(L, 1, n) : lua_setupvalue(L, 1, n);
    if (name == nullptr) return 0;
    lua_pushstring(L, name);
    // A read has pushed the value, so the name goes beneath it; a write has popped the value, and
    // inserting at -1 leaves the name where it is.
    lua_insert(L, get ? -2 : -1);
    return get ? 2 : 1;
}

int getupvalue(lua_State* L) {
    return AuxUpvalue(L, true);
}

int setupvalue(lua_State* L) {
    luaL_checkany(L, 3);
    return AuxUpvalue(L, false);
}

// The registry key of the script's hook function.
const char kHookKey = 'h';

// The address of kHookKey is the key, which no other object shares; the character stored there
// does not matter.
void* HookKey() {
    return const_cast<char*>(&kHookKey);
}

// The C hook that sethook installs for every script hook. It fetches the script function from the
// registry at each event and calls it with the event name and the line.
void HookDispatch(lua_State* L, lua_Debug* ar) {
    // Indexed by ar->event, so the order must follow the LUA_HOOK constants: event 2 gives "line".
    static const char* const kHookNames[] = {"call", "return", "line", "count", "tail return"};
    lua_pushlightuserdata(L, HookKey());
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isfunction(L, -1) && ar->event >= 0 && ar->event <= LUA_HOOKTAILRET) {
        lua_pushstring(L, kHookNames[ar->event]);
        if (ar->currentline >= 0)
            lua_pushnumber(L, static_cast<lua_Number>(ar->currentline));
        else
            lua_pushnil(L);
        lua_call(L, 2, 0);
    } else {
        lua_pop(L, 1);
    }
}

// The count event has no letter; a positive count turns it on. "cl" with count 100 selects call,
// line and count events, and other letters are ignored.
int MakeMask(const char* smask, int count) {
    int mask = 0;
    if (strchr(smask, 'c')) mask |= LUA_MASKCALL;
    if (strchr(smask, 'r')) mask |= LUA_MASKRET;
    if (strchr(smask, 'l')) mask |= LUA_MASKLINE;
    if (count > 0) mask |= LUA_MASKCOUNT;
    return mask;
}

int sethook(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        // Makes index 1 exist even when called without arguments, so the store below writes nil
        // and removes the old function.
        lua_settop(L, 1);
        lua_sethook(L, nullptr, 0, 0);  // turn the hook off
    } else {
        const char* smask = luaL_checkstring(L, 2);
        int count = OptInt(L, 3, 0);
        // The argument checks raise before lua_sethook runs, so a bad argument leaves the previous
        // hook in place.
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_sethook(L, HookDispatch, MakeMask(smask, count), count);
    }
    lua_pushlightuserdata(L, HookKey());
    lua_pushvalue(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

int gethook(lua_State* L) {
    int mask = lua_gethookmask(L);
    lua_Hook hook = lua_gethook(L);
    // A hook installed from C has no script function to return, so a fixed text stands in for it.
    if (hook != nullptr && hook != HookDispatch) {
        lua_pushliteral(L, "external hook");
    } else {
        lua_pushlightuserdata(L, HookKey());
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    // Room for three letters and the terminator; the count is reported separately as the third
    // result.
    char smask[4];
    int i = 0;
    if (mask & LUA_MASKCALL) smask[i++] = 'c';
    if (mask & LUA_MASKRET) smask[i++] = 'r';
    if (mask & LUA_MASKLINE) smask[i++] = 'l';
    smask[i] = '\0';
    lua_pushstring(L, smask);
    lua_pushnumber(L, static_cast<lua_Number>(lua_gethookcount(L)));
    return 3;
}

int debug(lua_State* L) {
    for (;;) {
        char buffer[250];
        fputs("lua_debug> ", stderr);
        // Leaves on end of input or on a line that is exactly "cont". A line over 249 characters
        // arrives in pieces, each run as its own chunk.
        if (fgets(buffer, sizeof buffer, stdin) == nullptr || strcmp(buffer, "cont\n") == 0) return 0;
        lua_dostring(L, buffer);
        lua_settop(L, 0);  // drop what the line returned
    }
}

constexpr int kLevels1 = 12;  // levels listed before the `...'
constexpr int kLevels2 = 10;  // levels listed after it

// Builds the traceback as pieces on the stack above the message and joins them into one string. A
// number counts as a message, since lua_isstring accepts it.
int errorfb(lua_State* L) {
    int level = 1;  // level 0 is this function
    bool firstpart = true;
    lua_Debug ar;
    if (lua_gettop(L) == 0)
        lua_pushliteral(L, "");
    else if (!lua_isstring(L, 1))
        return 1;  // not a message: hand it back unchanged
    else
        lua_pushliteral(L, "\n");
    lua_pushliteral(L, "stack traceback:");
    while (lua_getstack(L, level++, &ar)) {
        // level has already moved past the fetched one, so this first holds with level 12 fetched
        // and level at 13, after levels 1 to 11 are listed.
        if (level > kLevels1 && firstpart) {
            // Tests whether level 23 exists. If 22 is the last, stepping back makes the loop fetch
            // level 12 again and list everything. If 30 is the last, level advances to 21, and
            // levels 21 to 30 follow the dots.
            if (!lua_getstack(L, level + kLevels2, &ar)) {
                level--;  // few levels left: list them all
            } else {
                lua_pushliteral(L, "\n\t...");
                while (lua_getstack(L, level + kLevels2, &ar)) level++;
            }
            // Cleared on both paths, so the shortening is decided once and the remaining levels
            // are listed in full.
            firstpart = false;
            continue;
        }
        lua_pushliteral(L, "\n\t");
        lua_getinfo(L, "Snl", &ar);
        lua_pushfstring(L, "%s:", ar.short_src);
        // A level without line information, such as a C function, has a currentline of -1 and gets
        // no line number.
        if (ar.currentline > 0) lua_pushfstring(L, "%d:", ar.currentline);
        // Only the first letter is compared; an empty namewhat means no name was found, and the
        // default case describes the function by its kind.
        switch (*ar.namewhat) {
            case 'g':  // global
            case 'l':  // local
            case 'f':  // field
            case 'm':  // method
                lua_pushfstring(L, " in function `%s'", ar.name);
                break;
            default:
                if (*ar.what == 'm')
                    lua_pushliteral(L, " in main chunk");
                else if (*ar.what == 'C' || *ar.what == 't')
                    lua_pushliteral(L, " ?");  // C function or lost tail call
                else
                    lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        }
        // Joining after each level keeps the stack at one string, so a long traceback does not use
        // up its slots.
        lua_concat(L, lua_gettop(L));
    }
    // Still needed when no level was listed, as the message and the heading are then separate
    // values.
    lua_concat(L, lua_gettop(L));
    return 1;
}

const luaL_reg kDebugLib[] = {
    {"getlocal", getlocal},
    {"getinfo", getinfo},
    {"gethook", gethook},
    {"getupvalue", getupvalue},
    {"sethook", sethook},
    {"setlocal", setlocal},
    {"setupvalue", setupvalue},
    {"debug", debug},
    {"traceback", errorfb},
    {nullptr, nullptr},
};

}  // namespace

// Returns the library table, which is on top again once the global is set.
LUALIB_API int luaopen_debug(lua_State* L) {
    luaL_openlib(L, LUA_DBLIBNAME, kDebugLib, 0);
    // "_TRACEBACK" is the very function value of debug.traceback
    lua_pushliteral(L, "_TRACEBACK");
    lua_pushliteral(L, "traceback");
    // The library table lies under the two names at -3; the lookup replaces "traceback" with its
    // function, leaving the key and value that lua_settable pops.
    lua_rawget(L, -3);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 1;
}
