// The base library's conversions between strings, wide strings and numbers,
// and the globals it sets.
#include <gtest/gtest.h>

#include "lua_test_state.h"

namespace {

// Each row is a Lua expression and the text its result must have, so numbers are compared as text
// too. The character '\233' (0xE9) widens to 0xFFE9 with its sign extended, while 0x263A narrows
// to its low byte 0x3A, which is ':'.
TEST(LuaBaseLib, WideStringsNumbersAndTheVersion) {
    struct Case {
        const char* expression;
        const char* value;
    };
    // In an explicit base, '-1' wraps to 4294967295 (2^32 - 1), and the nine digits of 'fffffffff'
    // stop at that same value.
    const Case cases[] = {
        {"towstring(L\"x\") == L\"x\"", "true"},
        {"towstring(12.5) == L\"12.5\"", "true"},
        {"towstring('\\233') == L\"\\xFFE9\"", "true"},
        {"towstring(nil) == L\"nil\"", "true"},
        {"type(towstring({}))", "wstring"},
        {"select2(pcall(towstring, true))", "bad argument #1 to `towstring' (value expected)"},
        {"tostring(L\"\\x263A\")", ":"},
        {"tostring(L\"\") == ''", "true"},
        {"tonumber(L\"FF\", 16)", "255"},
        {"tonumber(L\"12\")", "12"},
        {"tonumber('12abc')", "nil"},
        {"tonumber('ff', 16)", "255"},
        {"tonumber('  11  ', 2)", "3"},
        {"tonumber('-1', 16)", "4294967295"},
        {"tonumber('fffffffff', 16)", "4294967295"},
        {"tonumber('z', 36)", "35"},
        {"tonumber('8', 8)", "nil"},
        {"select2(pcall(tonumber, '1', 37))", "bad argument #2 to `tonumber' (base out of range)"},
        {"select2(pcall(unpack, setmetatable({}, {__index = function() return 1 end})))", "nil"},
        {"_VERSION", "Lua 5.0.2"},
        {"type(_LOADED)", "table"},
        {"getmetatable('').upper == string.upper", "true"},
        {"type(getmetatable(L\"\"))", "table"},
    };
    LuaTestState s;
    // pcall answers false and then the message, so taking the second value lets a row compare the
    // error text itself.
    s.run("function select2(a, b) return b end");
    for (const Case& c : cases) EXPECT_EQ(s.eval(c.expression), c.value) << c.expression;
}

}  // namespace
