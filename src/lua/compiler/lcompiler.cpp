// The compiler as the core sees it, and the public constructors of a state,
// which open every state with this compiler installed. The core does not
// depend on the compiler: it reaches the lexer and the parser only through
// the table given here.
#include "lua/compiler/llex.h"
#include "lua/compiler/lparser.h"
#include "lua/core/lmem.h"
#include "lua/core/lstate.h"
#include "lua/lua.h"

namespace {

const lua::CompilerOps kCompilerOps = {lua::luaX_init, lua::luaY_parser};

}  // namespace

lua_State* lua_newstate(lua_Allocator f, void* ud) { return lua::luaE_newstate(f, ud, &kCompilerOps); }

lua_State* lua_open(void) { return lua_newstate(lua::l_alloc, NULL); }
