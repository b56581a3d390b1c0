// The compiler as the core sees it, and the public constructors of a state,
// which open every state with this compiler installed. The core does not
// depend on the compiler: it reaches the lexer and the parser only through
// the table given here.
#include <memory>
#include <new>

#include "lua/compiler/llex.h"
#include "lua/compiler/lparser.h"
#include "lua/core/lmem.h"
#include "lua/core/lsmallblocks.h"
#include "lua/core/lstate.h"
#include "lua/lua.h"

namespace {

const lua::CompilerOps kCompilerOps = {lua::luaX_init, lua::luaY_parser};

}  // namespace

lua_State* lua_newstate(lua_Allocator f, void* ud) { return lua::luaE_newstate(f, ud, &kCompilerOps); }

// A state opened here allocates its small blocks from pages of its own; the
// state owns the allocator and releases it when it closes. Null, as for the
// state itself, when there is no memory for the allocator.
lua_State* lua_open(void) {
    std::unique_ptr<lua::SmallBlockAllocator> allocator(new (std::nothrow) lua::SmallBlockAllocator());
    if (allocator == nullptr) return NULL;
    lua_State* L = lua_newstate(lua::SmallBlockAllocator::allocate, allocator.get());
    if (L != NULL) G(L)->ownallocator = allocator.release();
    return L;
}
