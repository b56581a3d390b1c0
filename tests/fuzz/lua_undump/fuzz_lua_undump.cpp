// Fuzz target of the precompiled-chunk reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua/lauxlib.h"
#include "lua/lua.h"
#include "lua/lualib.h"
#include "support/limited_allocator.h"

namespace {

// Allocations beyond this total fail, so that announced sizes cannot make
// the reader allocate without bound.
constexpr size_t kMemoryLimit = 4u << 20;


// A valid header of this system's chunks.
const unsigned char kHeader[] = {0x1B, 'L', 'u', 'a', 0x50, 1, 4, 4, 4, 6, 8, 9, 9, 8,
                                 0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41};

int collect(lua_State*, const void* p, size_t size, void* ud) {
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// Ends accepted code that runs too long.
void budgetHook(lua_State* L, lua_Debug*) { luaL_error(L, "instruction budget spent"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string chunk;
    if (data[0] & 1) {
        chunk.assign(reinterpret_cast<const char*>(kHeader), sizeof(kHeader));
        chunk.append(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        chunk.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    test_support::LimitedAllocator budget{kMemoryLimit};
    lua_State* L = lua_newstate(test_support::LimitedAllocator::Allocate, &budget);
    if (L == nullptr) return 0;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) {
        std::string again;
        lua_dump(L, collect, &again);
        lua_sethook(L, budgetHook, LUA_MASKCOUNT, 5000);
        lua_pcall(L, 0, 0, 0);
        lua_sethook(L, nullptr, 0, 0);
        lua_settop(L, 0);
        if (!again.empty() && luaL_loadbuffer(L, again.data(), again.size(), "=again") != 0) abort();
    }
    lua_close(L);
    if (budget.Used() != 0) abort();  // every block is freed with its size
    return 0;
}
