// Precompiled chunks: the reader and the writer.
#ifndef LUA_CORE_LUNDUMP_H
#define LUA_CORE_LUNDUMP_H

#include "lua/core/lobject.h"
#include "lua/core/lzio.h"

namespace lua {

// Loads one chunk; from lundump.cpp.
Proto* luaU_undump(lua_State* L, ZIO* Z, Mbuffer* buff);

// Dumps one chunk; from ldump.cpp.
void luaU_dump(lua_State* L, const Proto* Main, lua_Chunkwriter w, void* data);

// Definitions for headers of binary files.
#define LUA_SIGNATURE "\033Lua"  // binary files start with "<esc>Lua"
#define VERSION 0x50  // last format change was in 5.0
#define VERSION0 0x50  // last major change was in 5.0
// The header's byte-order flag: 1 for little-endian numbers (what the writer
// produces), any other value for big-endian.
#define LUA_CHUNK_LITTLE_ENDIAN 1

// A multiple of PI for testing native format; multiplying by 1E7 gives
// non-trivial integer values.
#define TEST_NUMBER ((lua_Number)3.14159265358979323846E7)

}  // namespace lua

#endif
