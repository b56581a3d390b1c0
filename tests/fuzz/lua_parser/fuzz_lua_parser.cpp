// Fuzz target: compiles arbitrary bytes as script text. Malformed text must end
// in a syntax (or memory) error, never in a crash; whatever compiles must pass
// the code checker that precompiled chunks go through.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lua/core/ldebug.h"
#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/lua.h"

namespace {

struct Input {
    const char* data;
    size_t size;
};

const char* readInput(lua_State*, void* ud, size_t* size) {
    auto* input = static_cast<Input*>(ud);
    *size = input->size;
    input->size = 0;
    return *size ? input->data : nullptr;
}

void checkPrototypes(const lua::Proto* f) {
    if (!lua::luaG_checkcode(f)) {
        std::fprintf(stderr, "compiled code fails the code checker\n");
        std::abort();
    }
    for (int i = 0; i < f->sizep; ++i) checkPrototypes(f->p[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Precompiled chunks (first byte ESC) belong to the chunk reader's target.
    if (size > 0 && data[0] == 0x1B) return 0;
    // A state of its own for each input, closed before returning: every block
    // the compiler allocates is freed within the run, so LeakSanitizer reports
    // only real leaks.
    std::unique_ptr<lua_State, decltype(&lua_close)> state(lua_open(), &lua_close);
    lua_State* L = state.get();
    Input input{reinterpret_cast<const char*>(data), size};
    if (lua_load(L, readInput, &input, "=fuzz") == 0) {
        const lua::TObject* top = L->top - 1;
        checkPrototypes(clvalue(top)->l.p);
    }
    return 0;
}
