// luarun: runs one script file with every standard library open.
//
//   luarun [--memory-limit=BYTES] script.lua [args...]
//   luarun [--memory-limit=BYTES] - [args...]      (the script comes from standard input)
//
// The global `arg' holds the script name at 0 and the words after it at 1..n
// (with the count in arg.n). On an error the message and a stack traceback go
// to standard error and the exit code is 1. The memory limit (also taken from
// the environment variable LUARUN_MEMORY_LIMIT) makes allocations beyond it
// fail, as on a machine without more memory. A write the system refuses
// (past the limit on file sizes, to a pipe whose reader is gone) fails with
// its reason, which the script sees; what standard output could not take is
// named as the program ends, with the exit code 1, and a print that finds
// standard output failed ends the program there.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "tool_failure_end.h"
#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"

namespace {

// An allocator that refuses to let the total of live blocks pass a limit.
struct LimitedAllocator {
    size_t limit = 0;  // 0: no limit
    size_t used = 0;
};

void* limitedAlloc(void* ud, void* block, size_t oldsize, size_t newsize, int, int) {
    LimitedAllocator* a = static_cast<LimitedAllocator*>(ud);
    if (newsize == 0) {
        free(block);
        a->used -= oldsize;
        return nullptr;
    }
    if (a->limit != 0 && newsize > oldsize && a->used - oldsize + newsize > a->limit) return nullptr;
    void* p = realloc(block, newsize);
    if (p != nullptr) a->used = a->used - oldsize + newsize;
    return p;
}

const char* readStdin(lua_State*, void* ud, size_t* size) {
    static char buffer[4096];
    (void)ud;
    if (feof(stdin)) return nullptr;
    *size = fread(buffer, 1, sizeof(buffer), stdin);
    return *size > 0 ? buffer : nullptr;
}

void printError(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    if (msg == nullptr) {
        if (lua_type(L, -1) == LUA_TWSTRING) msg = "(error object is a wide string)";
        else msg = "(error object is not a string)";
    }
    fprintf(stderr, "%s\n", msg);
    fflush(stderr);
}

// Puts the traceback function of the debug library below the chunk, when the
// library is open; answers its index or 0.
int pushTraceback(lua_State* L) {
    lua_getglobal(L, "_TRACEBACK");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 0;
    }
    lua_insert(L, -2);
    return lua_gettop(L) - 1;
}

constexpr const char* kUsage = "usage: luarun [--memory-limit=BYTES] script.lua|- [args...]\n";

// A memory limit as written: a whole number of bytes from 1 that the machine
// can count, with nothing before or after it; nothing otherwise.
std::optional<size_t> readMemoryLimit(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || value == 0 || value > SIZE_MAX) return std::nullopt;
    return static_cast<size_t>(value);
}

// The standard library's print, then a look at standard output: once a write
// to it has failed (its reader gone, past the limit on file sizes), the
// program ends there with the reason and the exit code 1, as the signal for
// a pipe whose reader is gone would have ended it, but with words. A script
// that prints in a loop to "| head -1" thus ends with the pipe's reader.
// (The library's print is kept in the registry, so that this one is a plain
// C function as the library's is, to the debug library too.)
const char kLibraryPrintKey = 0;

int printOrEnd(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryPrintKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    if (ferror(stdout) != 0 && !tool_failure_end::FlushStandardOutput()) exit(1);
    return 0;
}

// A call luarun cannot serve: the reason and the usage, and the exit code 2.
int refuse(const std::string& reason) {
    fprintf(stderr, "luarun: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

std::string memoryLimitRefusal(const std::string& where, const char* text) {
    return where + " '" + text + "' is not a whole number of bytes from 1 to " + std::to_string(SIZE_MAX);
}

}  // namespace

int main(int argc, char** argv) {
    tool_failure_end::Install("luarun");
    LimitedAllocator allocator;
    if (const char* env = getenv("LUARUN_MEMORY_LIMIT"); env != nullptr && *env != '\0') {
        const std::optional<size_t> limit = readMemoryLimit(env);
        if (!limit) return refuse(memoryLimitRefusal("the memory limit LUARUN_MEMORY_LIMIT", env));
        allocator.limit = *limit;
    }
    // The options come before the script; the words after it are the script's.
    int first = 1;
    for (; first < argc; ++first) {
        const char* option = argv[first];
        if (strcmp(option, "--help") == 0 || strcmp(option, "-h") == 0) {
            printf("%sRuns one script file (or standard input, for -) with every standard library open.\n", kUsage);
            return 0;
        }
        if (strncmp(option, "--memory-limit=", 15) == 0) {
            const std::optional<size_t> limit = readMemoryLimit(option + 15);
            if (!limit) return refuse(memoryLimitRefusal("the memory limit", option + 15));
            allocator.limit = *limit;
            continue;
        }
        if (strcmp(option, "--") == 0) {
            ++first;
            break;
        }
        // A lone "-" is standard input.
        if (option[0] == '-' && option[1] != '\0') return refuse(std::string("unknown option '") + option + "'");
        break;
    }
    if (first >= argc) return refuse("no script is named");
    const char* script = argv[first];

    lua_State* L = allocator.limit != 0 ? lua_newstate(limitedAlloc, &allocator) : lua_open();
    if (L == nullptr) {
        fprintf(stderr, "not enough memory\n");
        return 1;
    }
    int status = lua_cpcall(
        L,
        [](lua_State* L) -> int {
            luaL_openstdlibs(L);
            lua_pushlightuserdata(L, const_cast<char*>(&kLibraryPrintKey));
            lua_getglobal(L, "print");
            lua_rawset(L, LUA_REGISTRYINDEX);
            lua_register(L, "print", printOrEnd);
            return 0;
        },
        nullptr);
    if (status != 0) {
        printError(L);
        lua_close(L);
        return 1;
    }

    // arg[0] = script, arg[1..n] = the words after it
    lua_newtable(L);
    for (int i = first; i < argc; i++) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - first);
    }
    lua_pushliteral(L, "n");
    lua_pushnumber(L, argc - first - 1);
    lua_rawset(L, -3);
    lua_setglobal(L, "arg");

    if (strcmp(script, "-") == 0) status = lua_load(L, readStdin, nullptr, "=stdin");
    else status = luaL_loadfile(L, script);
    if (status == 0) {
        int traceback = pushTraceback(L);
        status = lua_pcall(L, 0, 0, traceback);
        if (traceback != 0) lua_remove(L, traceback);
    }
    if (status != 0) printError(L);
    const bool printed = tool_failure_end::FlushStandardOutput();
    lua_close(L);
    return status == 0 && printed ? 0 : 1;
}
