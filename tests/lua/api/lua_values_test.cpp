// Values and strings of the language core: number conversion, the string
// table, chunk names and the operators that the instruction set defines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "lua/core/lobject.h"
#include "lua/core/lstate.h"
#include "lua/core/lstring.h"
#include "lua_test_state.h"

namespace {

// Checks the core's conversion, string, naming and size functions by direct calls, and the
// operators by evaluating script expressions. Mostly a table of cases is run through one function,
// with the input printed on a mismatch. Only the string table and operator tests need a Lua state,
// because strings are created in one; the other functions work on plain arguments.
TEST(LuaValues, WideTextToNumber) {
    struct Case {
        std::u16string text;
        bool converts;
        double value;
    };
    // Trailing spaces are accepted but leading ones are not, and a lone sign, point or 0x counts
    // as 0. A hexadecimal fraction takes a binary exponent: 0x8.4P-1 is 8.25 / 2 = 4.125. Digits
    // outside ASCII are refused.
    const Case cases[] = {
        {u"0x1F", true, 31},   {u"0x1.8p1", true, 3},  {u"0x10p2", false, 0}, {u"1e3", true, 1000},
        {u"12  ", true, 12},   {u" 12", false, 0},     {u"", false, 0},       {u"-", true, 0},
        {u".", true, 0},       {u"-2.5", true, -2.5},  {u"0X10", true, 16},   {u"0x", true, 0},
        {u"1.5e-1", true, 0.15}, {u"12a", false, 0},   {u"\u0661", false, 0}, {u"0x8.4P-1", true, 4.125},
        {u"-0x10", false, 0},  {u"+7", true, 7},
    };
    for (const Case& c : cases) {
        // No row expects -99, so finding it afterwards proves that a refused text leaves the
        // result untouched.
        lua_Number result = -99;
        int ok = lua::luaO_wstr2d(c.text.c_str(), &result);
        EXPECT_EQ(ok != 0, c.converts) << std::string(c.text.begin(), c.text.end());
        if (c.converts) {
            EXPECT_DOUBLE_EQ(result, c.value) << std::string(c.text.begin(), c.text.end());
        } else {
            EXPECT_EQ(result, -99);
        }
    }
}

TEST(LuaValues, ByteTextToNumber) {
    struct Case {
        const char* text;
        bool converts;
        double value;
    };
    // The rules differ from those for wide text: leading spaces are fine and hexadecimal is
    // refused. The words inf and nan are refused too, although C's strtod reads them, while 1e500
    // overflows to infinity and still converts.
    const Case cases[] = {
        {"10", true, 10},    {"  -3.5e2  ", true, -350}, {".5", true, 0.5},  {"5.", true, 5},
        {"0x10", false, 0},  {"inf", false, 0},          {"nan", false, 0},  {"1e", false, 0},
        {"", false, 0},      {"12abc", false, 0},        {"- 1", false, 0},  {"1e500", true, HUGE_VAL},
    };
    for (const Case& c : cases) {
        lua_Number result = -99;
        EXPECT_EQ(lua::luaO_str2d(c.text, &result) != 0, c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(result, c.value) << c.text;
        }
    }
}

TEST(LuaValues, NumbersPrintAsPercentFourteenG) {
    // The values sit around the limits of the format: 99999999999999 has 14 digits and prints in
    // full, whereas 1e14 needs 15 and switches to 1e+14. Two others lie just outside the range of
    // a 32-bit integer.
    const double values[] = {0, -0.0, 1, -1, 12.5, 1e14, 99999999999999.0, -99999999999999.0, 1e15, 0.1, 1.0 / 3,
                             123456789012345678.0, 2147483648.0, -2147483649.0, HUGE_VAL};
    auto check = [](double v) {
        char mine[64], expected[64];
        lua::luaO_num2str(mine, sizeof(mine), v);
        snprintf(expected, sizeof(expected), "%.14g", v);
        EXPECT_STREQ(mine, expected);
    };
    for (double v : values) check(v);
    // Bit patterns spread over the whole range of doubles.
    uint64_t x = 88172645463325252ull;
    // A xorshift generator with a fixed seed repeats the same numbers on every run. The seed must
    // not be zero, since the shifts would then give zero forever.
    for (int i = 0; i < 20000; i++) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double d;
        // Copying the bits, not converting the value, also reaches denormals, infinities and NaN.
        memcpy(&d, &x, sizeof(d));
        check(d);
        // The shift leaves 44 bits, which a double holds exactly; dividing by 1024 gives ordinary
        // numbers with up to ten binary places.
        check(static_cast<double>(static_cast<int64_t>(x >> 20)) / 1024.0);
    }
}

TEST(LuaValues, StringTableKeepsKindsApart) {
    LuaTestState s(false);
    lua_State* L = s.L;
    const char bytes[] = {'a', 0, 'b', 0};
    lua::TString* b = lua::luaS_newlstr(L, bytes, 4);
    lua::TString* w = lua::luaS_newlwstr(L, u"a\0b", 2);  // the same four bytes
    EXPECT_NE(b, w);
    EXPECT_EQ(b->tsv.tt, LUA_TSTRING);
    EXPECT_EQ(w->tsv.tt, LUA_TWSTRING);
    EXPECT_EQ(b->tsv.hash, lua::luaS_newlstr(L, bytes, 4)->tsv.hash);
    // Equal content of one kind gives the same object again, so strings can be compared by
    // pointer.
    EXPECT_EQ(lua::luaS_newlwstr(L, u"a\0b", 2), w);
    EXPECT_EQ(lua::luaS_newlstr(L, bytes, 4), b);

    // Long strings are sampled: these differ only where the hash does not look.
    std::string one(100, 'x'), two(100, 'x');
    // The sampled positions are 100, 96 and so on down to 4, all multiples of 4.
    two[2] = 'y';  // position 3 of 100 is not sampled (every 4th from the end)
    lua::TString* t1 = lua::luaS_newlstr(L, one.data(), one.size());
    lua::TString* t2 = lua::luaS_newlstr(L, two.data(), two.size());
    EXPECT_EQ(t1->tsv.hash, t2->tsv.hash);
    // With equal hashes, the table has to compare the bytes themselves to keep the two apart.
    EXPECT_NE(t1, t2);
}

TEST(LuaValues, ChunkNames) {
    struct Case {
        const char* source;
        const char* shown;
    };
    const std::string longFile = "@" + std::string(80, 'd') + "/file.lua";
    // The first character decides: = shows the rest as it is, @ marks a file name that is
    // shortened at the front so its end stays visible, and anything else is source text, cut after
    // its first line or at the length limit.
    const Case cases[] = {
        {"=stdin", "stdin"},
        {"@script.lua", "script.lua"},
        {longFile.c_str(), "...ddddddddddddddddddddddddddddddddddddddddddd/file.lua"},  // 52 last characters
        {"return 1", "[string \"return 1\"]"},
        {"x = 1\ny = 2", "[string \"x = 1...\"]"},
        {"a very long piece of source text that goes on and on and on", "[string \"a very long piece of source text that goes ...\"]"},
    };
    for (const Case& c : cases) {
        char out[LUA_IDSIZE];
        lua::luaO_chunkid(out, c.source, LUA_IDSIZE);
        EXPECT_STREQ(out, c.shown) << c.source;
    }
}

TEST(LuaValues, FloatingBytes) {
    const unsigned int sizes[] = {0, 1, 7, 8, 9, 100, 1000, 65536};
    for (unsigned int x : sizes) {
        int fb = lua::luaO_int2fb(x);
        // The encoding may round up but never down, so a table gets at least the size asked for.
        // For example, 100 is stored as 39, which reads back as 7 << 4 = 112, below the bound of
        // 208.
        EXPECT_GE(static_cast<unsigned int>(fb2int(fb)), x);
        EXPECT_LT(static_cast<unsigned int>(fb2int(fb)), x * 2 + 8);
    }
    // The -1 for zero lets a size stored as log2 + 1 come out as 0 for an empty part.
    EXPECT_EQ(lua::luaO_log2(0), -1);
    EXPECT_EQ(lua::luaO_log2(1), 0);
    EXPECT_EQ(lua::luaO_log2(255), 7);
    EXPECT_EQ(lua::luaO_log2(256), 8);
    EXPECT_EQ(lua::luaO_log2(0x80000000u), 31);
}

TEST(LuaValues, Operators) {
    struct Case {
        const char* expression;
        const char* value;
    };
    // Bitwise operands lose their fraction and wrap to unsigned 32 bits: -2.5 becomes -2, then
    // 4294967294. Shift counts wrap at 32, so 1 << -1 shifts by 31. Between two numbers ^ is
    // exclusive or, 2 ^ 3 = 1, but with a string operand it is the power, 8.
    const Case cases[] = {
        {"5 & 3", "1"},
        {"5 | 3", "7"},
        {"1 << 4", "16"},
        {"-1 >> 28", "15"},
        {"-1 & -1", "4294967295"},
        {"1 << 32", "1"},
        {"2.9 & 3", "2"},
        {"-2.5 | 0", "4294967294"},
        {"(0/0) | 1", "1"},
        {"1e30 | 0", "0"},
        {"1 << -1", "2147483648"},
        {"2 ^ 3", "1"},
        {"'2' ^ 3", "8"},
        {"L\"3\" + 1", "4"},
        {"L\"ab\" .. 1 == L\"ab1\"", "true"},
        {"1 .. L\"x\" == L\"1x\"", "true"},
        {"type(1 .. 2)", "string"},
        {"'a' .. 1.5 .. 'b'", "a1.5b"},
        {"2 .. ''", "2"},
        {"'10' + 1", "11"},
        {"'0x10' + 0 == nil", "error: eval:1: attempt to perform arithmetic on a string value"},
        {"10 / 4", "2.5"},
        {"-(-3)", "3"},
        {"'abc' < 'abd'", "true"},
        {"'a\\0b' < 'a\\0c'", "true"},
        {"'a' < 'a\\0'", "true"},
        {"L\"a\" == L\"a\"", "true"},
        {"L\"ab\" == 'ab'", "false"},
    };
    LuaTestState s;
    // The wrapper in eval turns every result into text, so numbers, booleans and error messages
    // share one comparison.
    for (const Case& c : cases) EXPECT_EQ(s.eval(c.expression), c.value) << c.expression;
}

}  // namespace
