// luarun: runs one script file with every standard library open.
//
//   luarun [--memory-limit=BYTES] script.lua [args...]
//   luarun [--memory-limit=BYTES] - [args...]      (the script comes from standard input)
//
// The global `arg' holds the script name at 0 and the words after it at 1..n
// (with the count in arg.n). On an error the message and a stack traceback go
// to standard error and the exit code is 1. The memory limit (also taken from
// the environment variable LUARUN_MEMORY_LIMIT) makes allocations beyond it
// fail, as on a machine without more memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

size_t parseSize(const char* text) {
    char* end = nullptr;
    unsigned long long v = strtoull(text, &end, 10);
    if (end == text) return 0;
    return static_cast<size_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
    LimitedAllocator allocator;
    if (const char* env = getenv("LUARUN_MEMORY_LIMIT")) allocator.limit = parseSize(env);
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        printf("usage: luarun [--memory-limit=BYTES] script.lua|- [args...]\n"
               "Runs one script file (or standard input, for -) with every standard library open.\n");
        return 0;
    }
    int first = 1;
    while (first < argc && strncmp(argv[first], "--memory-limit=", 15) == 0) {
        allocator.limit = parseSize(argv[first] + 15);
        first++;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: luarun [--memory-limit=BYTES] script.lua|- [args...]\n");
        return 2;
    }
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
    fflush(stdout);
    lua_close(L);
    return status == 0 ? 0 : 1;
}
