// Opcode names and mode bits of the instruction set.
#include "lua/core/lopcodes.h"

#include <array>

namespace lua {

#define LUA_OPCODE_NAME(name, t, b, bk, ck, sa, k, mode) #name,
const char* const luaP_opnames[NUM_OPCODES] = {LUA_OPCODE_LIST(LUA_OPCODE_NAME)};
#undef LUA_OPCODE_NAME

// The format takes bits 0 and 1 and the flags bits 2 to 7, so a mode fills the byte exactly: EQ
// gives 128 + 16 + 8 + 0 = 152.
#define LUA_OPCODE_MODE(name, t, b, bk, ck, sa, k, mode) \
    lu_byte(((t) << OpModeT) | ((b) << OpModeBreg) | ((bk) << OpModeBrk) | ((ck) << OpModeCrk) | \
            ((sa) << OpModesetA) | ((k) << OpModeK) | (mode)),
const lu_byte luaP_opmodes[NUM_OPCODES] = {LUA_OPCODE_LIST(LUA_OPCODE_MODE)};
#undef LUA_OPCODE_MODE

static constexpr std::array<lu_byte, 1 << SIZE_OP> standardOpcodes() {
    std::array<lu_byte, 1 << SIZE_OP> table{};
    // Identity comes first, so that the variants below overwrite their own entries: ADD_RR, number
    // 39, then maps to ADD, number 12.
    for (int op = 0; op < (1 << SIZE_OP); op++) table[op] = lu_byte(op);
#define LUA_XOPCODE_STD(name, std) table[OP_##name] = lu_byte(OP_##std);
    LUA_XOPCODE_LIST(LUA_XOPCODE_STD)
#undef LUA_XOPCODE_STD
    return table;
}

const std::array<lu_byte, 1 << SIZE_OP> luaP_stdop = standardOpcodes();

}  // namespace lua
