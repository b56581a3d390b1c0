// The instruction set of the virtual machine: encoding and opcode table.
//
// An instruction is an unsigned 32-bit number: opcode in the low 6 bits, then
// C (9 bits), B (9 bits) and A (8 bits) from low to high. Bx is B and C taken
// together (18 bits, unsigned), sBx the same with a bias (signed).
#ifndef LUA_CORE_LOPCODES_H
#define LUA_CORE_LOPCODES_H

#include <array>

#include "lua/core/llimits.h"

namespace lua {

enum OpMode { iABC, iABx, iAsBx };  // basic instruction formats

// Size and position of opcode arguments.
#define SIZE_C 9
#define SIZE_B 9
#define SIZE_Bx (SIZE_C + SIZE_B)
#define SIZE_A 8

#define SIZE_OP 6

#define POS_C SIZE_OP
#define POS_B (POS_C + SIZE_C)
#define POS_Bx POS_C
#define POS_A (POS_B + SIZE_B)

// Limits for opcode arguments.
#define MAXARG_Bx ((1 << SIZE_Bx) - 1)
#define MAXARG_sBx (MAXARG_Bx >> 1)  // `sBx' is signed

#define MAXARG_A ((1 << SIZE_A) - 1)
#define MAXARG_B ((1 << SIZE_B) - 1)
#define MAXARG_C ((1 << SIZE_C) - 1)

// Creates a mask with `n' 1 bits at position `p'.
#define MASK1(n, p) ((~((~(lua::Instruction)0) << (n))) << (p))
// Creates a mask with `n' 0 bits at position `p'.
#define MASK0(n, p) (~MASK1(n, p))

// Macros to operate on instruction fields.
#define GET_OPCODE(i) (cast(lua::OpCode, (i) & MASK1(SIZE_OP, 0)))
#define SET_OPCODE(i, o) ((i) = (((i) & MASK0(SIZE_OP, 0)) | cast(lua::Instruction, o)))

#define GETARG_A(i) (cast(int, (i) >> POS_A))
#define SETARG_A(i, u) ((i) = (((i) & MASK0(SIZE_A, POS_A)) | ((cast(lua::Instruction, u) << POS_A) & MASK1(SIZE_A, POS_A))))

#define GETARG_B(i) (cast(int, ((i) >> POS_B) & MASK1(SIZE_B, 0)))
#define SETARG_B(i, b) ((i) = (((i) & MASK0(SIZE_B, POS_B)) | ((cast(lua::Instruction, b) << POS_B) & MASK1(SIZE_B, POS_B))))

#define GETARG_C(i) (cast(int, ((i) >> POS_C) & MASK1(SIZE_C, 0)))
#define SETARG_C(i, b) ((i) = (((i) & MASK0(SIZE_C, POS_C)) | ((cast(lua::Instruction, b) << POS_C) & MASK1(SIZE_C, POS_C))))

#define GETARG_Bx(i) (cast(int, ((i) >> POS_Bx) & MASK1(SIZE_Bx, 0)))
#define SETARG_Bx(i, b) ((i) = (((i) & MASK0(SIZE_Bx, POS_Bx)) | ((cast(lua::Instruction, b) << POS_Bx) & MASK1(SIZE_Bx, POS_Bx))))

#define GETARG_sBx(i) (GETARG_Bx(i) - MAXARG_sBx)
#define SETARG_sBx(i, b) SETARG_Bx((i), cast(unsigned int, (b) + MAXARG_sBx))

#define CREATE_ABC(o, a, b, c) \
    (cast(lua::Instruction, o) | (cast(lua::Instruction, a) << POS_A) | \
     (cast(lua::Instruction, b) << POS_B) | (cast(lua::Instruction, c) << POS_C))

#define CREATE_ABx(o, a, bc) \
    (cast(lua::Instruction, o) | (cast(lua::Instruction, a) << POS_A) | \
     (cast(lua::Instruction, bc) << POS_Bx))

// An invalid register that fits in 8 bits.
#define NO_REG MAXARG_A

// Every opcode, declared once: its name (without the OP_ prefix), its mode
// bits and its format. The enum, the name table and the mode table are all
// generated from this list, so they cannot fall out of step.
//   T  the instruction is a test (the next one is a jump)
//   B  B is a register;  Bk  B is a register or constant;  Ck  the same for C
//   sA the instruction sets register A;  K  Bx is a constant
// R(x) - register
// Kst(x) - constant (in constant table)
// RK(x) == if x < MAXSTACK then R(x) else Kst(x-MAXSTACK)
//   name       T  B Bk Ck sA  K  format    what it does
#define LUA_OPCODE_LIST(X) \
    X(MOVE,      0, 1, 0, 0, 1, 0, iABC)  /* A B     R(A) := R(B) */ \
    X(LOADK,     0, 0, 0, 0, 1, 1, iABx)  /* A Bx    R(A) := Kst(Bx) */ \
    X(LOADBOOL,  0, 0, 0, 0, 1, 0, iABC)  /* A B C   R(A) := (Bool)B; if (C) PC++ */ \
    X(LOADNIL,   0, 1, 0, 0, 1, 0, iABC)  /* A B     R(A) := ... := R(B) := nil */ \
    X(GETUPVAL,  0, 0, 0, 0, 1, 0, iABC)  /* A B     R(A) := UpValue[B] */ \
    X(GETGLOBAL, 0, 0, 0, 0, 1, 1, iABx)  /* A Bx    R(A) := Gbl[Kst(Bx)] */ \
    X(GETTABLE,  0, 1, 0, 1, 1, 0, iABC)  /* A B C   R(A) := R(B)[RK(C)] */ \
    X(SETGLOBAL, 0, 0, 0, 0, 0, 1, iABx)  /* A Bx    Gbl[Kst(Bx)] := R(A) */ \
    X(SETUPVAL,  0, 0, 0, 0, 0, 0, iABC)  /* A B     UpValue[B] := R(A) */ \
    X(SETTABLE,  0, 0, 1, 1, 0, 0, iABC)  /* A B C   R(A)[RK(B)] := RK(C) */ \
    X(NEWTABLE,  0, 0, 0, 0, 1, 0, iABC)  /* A B C   R(A) := {} (size = B,C) */ \
    X(SELF,      0, 1, 0, 1, 1, 0, iABC)  /* A B C   R(A+1) := R(B); R(A) := R(B)[RK(C)] */ \
    X(ADD,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) + RK(C) */ \
    X(SUB,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) - RK(C) */ \
    X(MUL,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) * RK(C) */ \
    X(DIV,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) / RK(C) */ \
    X(BAND,      0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) & RK(C)   (32-bit) */ \
    X(BOR,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) | RK(C)   (32-bit) */ \
    X(SHL,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) << RK(C)  (32-bit) */ \
    X(SHR,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) >> RK(C)  (32-bit, logical) */ \
    X(POW,       0, 0, 1, 1, 1, 0, iABC)  /* A B C   R(A) := RK(B) ^ RK(C)   (xor of two numbers; else __pow) */ \
    X(UNM,       0, 1, 0, 0, 1, 0, iABC)  /* A B     R(A) := -R(B) */ \
    X(NOT,       0, 1, 0, 0, 1, 0, iABC)  /* A B     R(A) := not R(B) */ \
    X(CONCAT,    0, 1, 0, 1, 1, 0, iABC)  /* A B C   R(A) := R(B).. ... ..R(C) */ \
    X(JMP,       0, 0, 0, 0, 0, 0, iAsBx) /* sBx     PC += sBx */ \
    X(EQ,        1, 0, 1, 1, 0, 0, iABC)  /* A B C   if ((RK(B) == RK(C)) ~= A) then pc++ */ \
    X(LT,        1, 0, 1, 1, 0, 0, iABC)  /* A B C   if ((RK(B) <  RK(C)) ~= A) then pc++ */ \
    X(LE,        1, 0, 1, 1, 0, 0, iABC)  /* A B C   if ((RK(B) <= RK(C)) ~= A) then pc++ */ \
    X(TEST,      1, 1, 0, 0, 1, 0, iABC)  /* A B C   if (R(B) <=> C) then R(A) := R(B) else pc++ */ \
    X(CALL,      0, 0, 0, 0, 0, 0, iABC)  /* A B C   R(A), ... ,R(A+C-2) := R(A)(R(A+1), ... ,R(A+B-1)) */ \
    X(TAILCALL,  0, 0, 0, 0, 0, 0, iABC)  /* A B C   return R(A)(R(A+1), ... ,R(A+B-1)) */ \
    X(RETURN,    0, 0, 0, 0, 0, 0, iABC)  /* A B     return R(A), ... ,R(A+B-2) */ \
    X(FORLOOP,   0, 0, 0, 0, 0, 0, iAsBx) /* A sBx   R(A)+=R(A+2); if R(A) <?= R(A+1) then PC+= sBx */ \
    X(TFORLOOP,  1, 0, 0, 0, 0, 0, iABC)  /* A C     R(A+2), ... ,R(A+2+C) := R(A)(R(A+1), R(A+2)); if R(A+2) ~= nil then pc++ */ \
    X(TFORPREP,  0, 0, 0, 0, 0, 0, iAsBx) /* A sBx   if type(R(A)) == table then R(A+1):=R(A), R(A):=next; PC += sBx */ \
    X(SETLIST,   0, 0, 0, 0, 0, 0, iABx)  /* A Bx    R(A)[Bx-Bx%FPF+i] := R(A+i), 1 <= i <= Bx%FPF+1 */ \
    X(SETLISTO,  0, 0, 0, 0, 0, 0, iABx)  /* A Bx    (the same, for all values up to the top) */ \
    X(CLOSE,     0, 0, 0, 0, 0, 0, iABC)  /* A       close all variables in the stack up to (>=) R(A) */ \
    X(CLOSURE,   0, 0, 0, 0, 1, 0, iABx)  /* A Bx    R(A) := closure(KPROTO[Bx], R(A), ... ,R(A+n)) */

enum OpCode {
#define LUA_OPCODE_ENUM(name, t, b, bk, ck, sa, k, mode) OP_##name,
    LUA_OPCODE_LIST(LUA_OPCODE_ENUM)
#undef LUA_OPCODE_ENUM
};

#define LUA_OPCODE_COUNT(name, t, b, bk, ck, sa, k, mode) +1
#define NUM_OPCODES (0 LUA_OPCODE_LIST(LUA_OPCODE_COUNT))

// Variants of some instructions for the operand kinds they were written with:
// R a register, K a constant (a number for arithmetic and order); RETURN_1
// returns one value from a function that makes no closures (so has no
// upvalues of its own to close; one of a caller's that a damaged chunk's
// call leaves inside its frame sends it to the standard return); CALL_1 is a
// call that wants one result, which its call record then tells the returning
// function without a look at the calling instruction. They are chosen for
// each function as it is loaded (luaV_specialise), so that the
// interpreter does not decode and test those kinds as it runs. They exist only
// in loaded code: whatever reads, checks or writes code sees the standard
// instruction (luaP_standard), and a chunk is dumped with standard opcodes.
//   name     standard
#define LUA_XOPCODE_LIST(X) \
    X(ADD_RR, ADD) X(ADD_RK, ADD) \
    X(SUB_RR, SUB) X(SUB_RK, SUB) \
    X(MUL_RR, MUL) X(MUL_RK, MUL) \
    X(DIV_RR, DIV) X(DIV_RK, DIV) \
    X(EQ_RR, EQ) X(EQ_RK, EQ) \
    X(LT_RR, LT) X(LT_RK, LT) X(LT_KR, LT) \
    X(LE_RR, LE) X(LE_RK, LE) X(LE_KR, LE) \
    X(RETURN_1, RETURN) \
    X(CALL_1, CALL)

enum XOpCode {
    OP_XFIRST = NUM_OPCODES - 1,
#define LUA_XOPCODE_ENUM(name, std) OP_##name,
    LUA_XOPCODE_LIST(LUA_XOPCODE_ENUM)
#undef LUA_XOPCODE_ENUM
    OP_XEND
};

#define NUM_XOPCODES (OP_XEND - NUM_OPCODES)
static_assert(OP_XEND <= (1 << SIZE_OP), "every variant has an opcode");

// The standard opcode of each of the 64 opcodes (itself for the standard ones;
// the numbers no instruction uses map to themselves).
extern const std::array<lu_byte, 1 << SIZE_OP> luaP_stdop;

// An instruction with the standard opcode in place of a variant's.
inline Instruction luaP_standard(Instruction i) {
    return (i & MASK0(SIZE_OP, 0)) | cast(Instruction, luaP_stdop[i & MASK1(SIZE_OP, 0)]);
}

// Notes:
// (1) In OP_CALL, if (B == 0) then B = top. C is the number of returns - 1,
//     and can be 0: OP_CALL then sets `top' to last_result+1, so the next open
//     instruction (OP_CALL, OP_RETURN, OP_SETLIST) may use `top'.
// (2) In OP_RETURN, if (B == 0) then return up to `top'.
// (3) For comparisons, B specifies what conditions the test should accept.
// (4) All `skips' (pc++) assume that the next instruction is a jump.

// Masks for instruction properties.
enum OpModeMask {
    OpModeBreg = 2,  // B is a register
    OpModeBrk,       // B is a register/constant
    OpModeCrk,       // C is a register/constant
    OpModesetA,      // instruction sets register A
    OpModeK,         // Bx is a constant
    OpModeT          // operator is a test
};

extern const lu_byte luaP_opmodes[NUM_OPCODES];

#define getOpMode(m) (cast(lua::OpMode, lua::luaP_opmodes[m] & 3))
#define testOpMode(m, b) (lua::luaP_opmodes[m] & (1 << (b)))

// Opcode names (for listings and debugging).
extern const char* const luaP_opnames[NUM_OPCODES];

}  // namespace lua

#endif
