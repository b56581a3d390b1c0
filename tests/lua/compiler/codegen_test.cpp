// The instructions and constants the compiler produces for small programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lua/core/ldebug.h"
#include "lua/core/lobject.h"
#include "lua/core/lopcodes.h"
#include "lua/core/lstate.h"
#include "lua/lua.h"

namespace lua {
namespace {

struct Text {
    const std::string* text;
    bool done;
};

const char* readText(::lua_State*, void* ud, size_t* size) {
    auto* t = static_cast<Text*>(ud);
    if (t->done) {
        *size = 0;
        return nullptr;
    }
    t->done = true;
    *size = t->text->size();
    return t->text->data();
}

std::string show(Instruction i) {
    const OpCode o = GET_OPCODE(i);
    char operands[48];
    switch (getOpMode(o)) {
        case iABC:
            std::snprintf(operands, sizeof operands, " %d %d %d", GETARG_A(i), GETARG_B(i), GETARG_C(i));
            break;
        case iABx:
            std::snprintf(operands, sizeof operands, " %d %d", GETARG_A(i), GETARG_Bx(i));
            break;
        case iAsBx:
            std::snprintf(operands, sizeof operands, " %d %d", GETARG_A(i), GETARG_sBx(i));
            break;
    }
    return std::string(luaP_opnames[o]) + operands;
}

std::string show(const TObject* k) {
    switch (ttype(k)) {
        case LUA_TNIL:
            return "nil";
        case LUA_TNUMBER: {
            char num[32];
            std::snprintf(num, sizeof num, "%.14g", nvalue(k));
            return num;
        }
        case LUA_TSTRING:
            return "\"" + std::string(svalue(k), tsvalue(k)->tsv.len) + "\"";
        case LUA_TWSTRING: {
            std::string s = "L\"";
            for (size_t i = 0; i < tsvalue(k)->tsv.len; ++i) s += static_cast<char>(wsvalue(k)[i]);
            return s + "\"";
        }
        default:
            return "?";
    }
}

class CodegenTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = lua_open();
        ASSERT_NE(L, nullptr);
    }
    void TearDown() override { lua_close(L); }

    // The main function of `text', which must compile; every function in it
    // must pass the code checker.
    const Proto* compile(const std::string& text) {
        Text source{&text, false};
        lua_settop(L, 0);
        const int status = lua_load(L, readText, &source, "=test");
        if (status != 0) {
            ADD_FAILURE() << text << ": " << lua_tostring(L, -1);
            return nullptr;
        }
        const Proto* f = clvalue(L->top - 1)->l.p;
        checkAll(f);
        return f;
    }

    void checkAll(const Proto* f) {
        EXPECT_TRUE(luaG_checkcode(f));
        for (int i = 0; i < f->sizep; ++i) checkAll(f->p[i]);
    }

    static std::vector<std::string> code(const Proto* f) {
        std::vector<std::string> out;
        for (int i = 0; i < f->sizecode; ++i) out.push_back(show(luaP_standard(f->code[i])));
        return out;
    }

    static std::vector<std::string> constants(const Proto* f) {
        std::vector<std::string> out;
        for (int i = 0; i < f->sizek; ++i) out.push_back(show(&f->k[i]));
        return out;
    }

    ::lua_State* L = nullptr;
};

using Lines = std::vector<std::string>;

struct CodeCase {
    const char* text;
    Lines code;
};

TEST_F(CodegenTest, ExpressionsAndOperators) {
    const CodeCase cases[] = {
        // a constant operand of a bitwise operator is an RK operand
        {"local x; return x & 255", {"LOADNIL 0 0 0", "BAND 1 0 250", "RETURN 1 2 0", "RETURN 0 1 0"}},
        // the binary operators map onto their opcodes in one order
        {"local a, b; return a + b, a - b, a * b, a / b, a & b, a | b, a << b, a >> b, a ^ b",
         {"LOADNIL 0 1 0", "ADD 2 0 1", "SUB 3 0 1", "MUL 4 0 1", "DIV 5 0 1", "BAND 6 0 1", "BOR 7 0 1",
          "SHL 8 0 1", "SHR 9 0 1", "POW 10 0 1", "RETURN 2 10 0", "RETURN 0 1 0"}},
        // > swaps its operands into LT; ~= is EQ with A = 0
        {"local x; return 2 > x",
         {"LOADNIL 0 0 0", "LT 1 0 250", "JMP 0 1", "LOADBOOL 1 0 1", "LOADBOOL 1 1 0", "RETURN 1 2 0",
          "RETURN 0 1 0"}},
        {"local x, y; return x ~= y",
         {"LOADNIL 0 1 0", "EQ 0 0 1", "JMP 0 1", "LOADBOOL 2 0 1", "LOADBOOL 2 1 0", "RETURN 2 2 0",
          "RETURN 0 1 0"}},
        // only unary minus and not fold; 1 << 4 runs
        {"return -5, -(5), not 5, 1 << 4",
         {"LOADK 0 1", "LOADK 1 1", "LOADBOOL 2 0 0", "SHL 3 252 253", "RETURN 0 5 0", "RETURN 0 1 0"}},
        // grouping: ^ to the right, the bitwise operators to the left, & above *
        {"local a, b, c; return a ^ b ^ c",
         {"LOADNIL 0 2 0", "POW 3 1 2", "POW 3 0 3", "RETURN 3 2 0", "RETURN 0 1 0"}},
        {"local a, b, c; return a << b << c",
         {"LOADNIL 0 2 0", "SHL 3 0 1", "SHL 3 3 2", "RETURN 3 2 0", "RETURN 0 1 0"}},
        {"local a, b, c; return a & b * c",
         {"LOADNIL 0 2 0", "BAND 3 0 1", "MUL 3 3 2", "RETURN 3 2 0", "RETURN 0 1 0"}},
        {"local a, b, c; return a * b & c",
         {"LOADNIL 0 2 0", "BAND 3 1 2", "MUL 3 0 3", "RETURN 3 2 0", "RETURN 0 1 0"}},
        // nil as an RK operand is a constant too
        {"local t; t.x = nil", {"LOADNIL 0 0 0", "SETTABLE 0 250 251", "RETURN 0 1 0"}},
        {"return f(1)", {"GETGLOBAL 0 0", "LOADK 1 1", "TAILCALL 0 2 0", "RETURN 0 0 0", "RETURN 0 1 0"}},
    };
    for (const CodeCase& c : cases) {
        const Proto* f = compile(c.text);
        if (f) {
            EXPECT_EQ(code(f), c.code) << c.text;
        }
    }
}

TEST_F(CodegenTest, Constants) {
    const Proto* f = compile("return -5, -(5), not 5, 1 << 4");
    ASSERT_TRUE(f);
    EXPECT_EQ(constants(f), (Lines{"5", "-5", "1", "4"}));

    // one constant per distinct value; a byte string and a wide string differ
    f = compile("return L\"ab\", L\"ab\", \"ab\", \"ab\", 1, 1.0");
    ASSERT_TRUE(f);
    EXPECT_EQ(constants(f), (Lines{"L\"ab\"", "\"ab\"", "1"}));
    EXPECT_EQ(code(f)[1], "LOADK 1 0");

    f = compile("local t; t.x = nil");
    ASSERT_TRUE(f);
    EXPECT_EQ(constants(f), (Lines{"\"x\"", "nil"}));
}

// A constant is an RK operand while its index is at most 261; beyond, it is
// loaded into a register first.
TEST_F(CodegenTest, ConstantOperandRange) {
    auto program = [](int earlier) {
        std::string text = "local x = {";
        for (int i = 1; i <= earlier; ++i) text += std::to_string(i) + ",";
        return text + "} return x & 100000";
    };
    const Proto* f = compile(program(261));
    ASSERT_TRUE(f);
    Lines listing = code(f);
    EXPECT_EQ(Lines(listing.end() - 3, listing.end()), (Lines{"BAND 1 0 511", "RETURN 1 2 0", "RETURN 0 1 0"}));

    f = compile(program(262));
    ASSERT_TRUE(f);
    listing = code(f);
    EXPECT_EQ(Lines(listing.end() - 4, listing.end()), (Lines{"LOADK 1 262", "BAND 1 0 1", "RETURN 1 2 0", "RETURN 0 1 0"}));
}

// The array size (floating byte) and the hash size (log2 + 1) of a table
// constructor: the larger of the hint and the count of each part.
TEST_F(CodegenTest, ConstructorSizes) {
    const CodeCase cases[] = {
        {"return {}", {"NEWTABLE 0 0 0"}},
        {"return {1, 2, 3, x = 1}", {"NEWTABLE 0 3 1"}},
        {"return {&8 &100; 1, 2, 3}", {"NEWTABLE 0 39 4"}},
        {"return {&1 &2; 1, 2, 3, x = 1, y = 2}", {"NEWTABLE 0 3 2"}},
        {"return {&0; [1] = 1, [2] = 2}", {"NEWTABLE 0 0 0"}},
        {"return {&1e10}", {"NEWTABLE 0 0 31"}},
    };
    for (const CodeCase& c : cases) {
        const Proto* f = compile(c.text);
        if (f) {
            EXPECT_EQ(code(f)[0], c.code[0]) << c.text;
        }
    }
    const Proto* f = compile("return {&8 &100; 1, 2, 3}");
    ASSERT_TRUE(f);
    EXPECT_EQ(code(f), (Lines{"NEWTABLE 0 39 4", "LOADK 1 0", "LOADK 2 1", "LOADK 3 2", "SETLIST 0 2",
                              "RETURN 0 2 0", "RETURN 0 1 0"}));
}

TEST_F(CodegenTest, LoopsWithContinueAndBreak) {
    const CodeCase cases[] = {
        // the condition moves behind the body; continue jumps to it
        {"local a while a do if a then continue end a = 1 end",
         {"LOADNIL 0 0 0", "JMP 0 4", "TEST 0 0 0", "JMP 0 1", "JMP 0 1", "LOADK 0 0", "TEST 0 0 1", "JMP 0 -6",
          "RETURN 0 1 0"}},
        // a captured body local is closed before the continue jump
        {"local a while a do local b = a; a = function() return b end; continue end",
         {"LOADNIL 0 0 0", "JMP 0 6", "MOVE 1 0 0", "CLOSURE 0 0", "MOVE 0 1 0", "CLOSE 1 0 0", "JMP 0 1",
          "CLOSE 1 0 0", "TEST 0 0 1", "JMP 0 -8", "RETURN 0 1 0"}},
        // numeric for: continue goes to FORLOOP
        {"for i = 1, 3 do if i then continue end end",
         {"LOADK 0 0", "LOADK 1 1", "LOADK 2 0", "SUB 0 0 2", "JMP 0 3", "TEST 0 0 0", "JMP 0 1", "JMP 0 0",
          "FORLOOP 0 -4", "RETURN 0 1 0"}},
        // repeat: continue goes to the until condition
        {"local a repeat if a then continue end a = 1 until a",
         {"LOADNIL 0 0 0", "TEST 0 0 0", "JMP 0 1", "JMP 0 1", "LOADK 0 0", "TEST 0 0 0", "JMP 0 -6",
          "RETURN 0 1 0"}},
        // break 2 leaves the outer loop
        {"while 1 do while 2 do break 2 end end",
         {"JMP 0 3", "JMP 0 1", "JMP 0 2", "JMP 0 -2", "JMP 0 -4", "RETURN 0 1 0"}},
    };
    for (const CodeCase& c : cases) {
        const Proto* f = compile(c.text);
        if (f) {
            EXPECT_EQ(code(f), c.code) << c.text;
        }
    }
}

}  // namespace
}  // namespace lua
