// Opcode names and mode bits of the instruction set.
#include "lua/core/lopcodes.h"

namespace lua {

#define LUA_OPCODE_NAME(name, t, b, bk, ck, sa, k, mode) #name,
const char* const luaP_opnames[NUM_OPCODES] = {LUA_OPCODE_LIST(LUA_OPCODE_NAME)};
#undef LUA_OPCODE_NAME

#define LUA_OPCODE_MODE(name, t, b, bk, ck, sa, k, mode) \
    lu_byte(((t) << OpModeT) | ((b) << OpModeBreg) | ((bk) << OpModeBrk) | ((ck) << OpModeCrk) | \
            ((sa) << OpModesetA) | ((k) << OpModeK) | (mode)),
const lu_byte luaP_opmodes[NUM_OPCODES] = {LUA_OPCODE_LIST(LUA_OPCODE_MODE)};
#undef LUA_OPCODE_MODE

}  // namespace lua
