// The language's numbers as text, both ways, in every locale: a script that
// sets a locale whose decimal point is a comma (os.setlocale("") on a German
// desktop) reads its numerals and number strings, and writes its numbers,
// exactly as in the C locale.
#include <gtest/gtest.h>

#include <string>

#include "../api/lua_test_state.h"
#include "support/decimal_comma_locale.h"

namespace {

const char kPrelude[] = R"(
function WrittenAndRead(...)
    local f = io.tmpfile()
    f:write(unpack(arg))
    f:seek('set')
    local text = f:read('*a')
    f:close()
    return text
end
function ReadNumbers(text, option)
    local f = io.tmpfile()
    f:write(text)
    f:seek('set')
    local a, b, c = f:read(option, option, option)
    f:close()
    return tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c)
end
)";

struct Case {
    const char* expression;
    const char* value;  // its tostring
};

const Case kCases[] = {
    // numerals, in the running chunk and in one compiled later
    {"12.5", "12.5"},
    {"loadstring('return 12.5 + .25')()", "12.75"},
    {"1e-3 * 2", "0.002"},
    // number strings
    {"tonumber('2.75')", "2.75"},
    {"tonumber(' -2.75e1 ')", "-27.5"},
    {"tonumber('2,75')", "nil"},
    {"'1.5' + 1", "2.5"},
    {"tonumber(L\"2.75\")", "2.75"},
    // numbers as text, and back
    {"-1e100 .. ' ' .. 1/0", "-1e+100 inf"},
    {"tonumber(tostring(0.1)) == 0.1", "true"},
    {"1.5 .. '|' .. -0.25", "1.5|-0.25"},
    {"towstring(12.5) == L\"12.5\"", "true"},
    {"string.format('%.2f %e %g %#.0f %5.1f %G', 1.5, 1.5, 0.5, 2, 3.25, 1e-10)",
     "1.50 1.500000e+00 0.5 2.   3.2 1E-10"},
    // files
    {"WrittenAndRead(1.5, ' ', 2.25)", "1.5 2.25"},
    {"ReadNumbers('2.75 1e2 -.5', '*n')", "2.75 100 -0.5"},
    {"ReadNumbers(' 0.125 +3.5 4,5', L\"*n\")", "0.125 3.5 4"},
};

void ExpectNumbersAsInTheCLocale() {
    LuaTestState s;
    ASSERT_EQ(s.run(kPrelude), "");
    for (const Case& c : kCases) EXPECT_EQ(s.eval(c.expression), c.value) << c.expression;
}

TEST(NumbersInEveryLocale, ReadAndWrittenWithAPointInTheCLocale) { ExpectNumbersAsInTheCLocale(); }

TEST(NumbersInEveryLocale, ReadAndWrittenWithAPointWhereTheLocaleHasADecimalComma) {
    const test_support::DecimalCommaLocale comma;
    if (comma.Name() == nullptr) GTEST_SKIP() << comma.kMissing;
    ExpectNumbersAsInTheCLocale();
    // The locale itself is the script's to set and ask, as ever.
    LuaTestState s;
    EXPECT_EQ(s.eval("os.setlocale(nil, 'numeric')"), comma.Name());
}

}  // namespace
