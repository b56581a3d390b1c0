// The string.format item writer against the C library's printf in the C
// locale: every conversion with every flag combination over a spread of widths, precisions
// and values chosen for their rounding, exponents and special cases, plus a
// seeded sweep of arbitrary doubles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lua/lib/lformatitem.h"

namespace {

using lua::lib::FormatChar;
using lua::lib::FormatFloat;
using lua::lib::FormatSigned;
using lua::lib::FormatSpec;
using lua::lib::FormatText;
using lua::lib::FormatUnsigned;
using lua::lib::kMaxFormatItem;
using ::testing::IsEmpty;

// Rebuilds the printf form of a FormatSpec, runs snprintf and the item writer on the same value,
// and compares the two byte for byte. SpecOf makes the specs from loop counters, and
// PrintfComparison::Check collects a line for each difference, so a test lists its mismatches
// together at the end instead of stopping at the first. Cases that need a fixed answer, such as
// the alternative form after a carry or a zero byte in the text, are compared with literal strings
// instead.
std::string FormOf(const FormatSpec& item) {
    std::string form = "%";
    if (item.left) form += '-';
    if (item.plus) form += '+';
    if (item.space) form += ' ';
    if (item.alt) form += '#';
    if (item.zero) form += '0';
    // Width 0 means none and must not be written, as printf would read the 0 as a flag.
    if (item.width > 0) form += std::to_string(item.width);
    // Precision 0 is written, since ".0" differs from no precision at all, which is -1 here. Flags
    // 9, width 9 and precision 2 with 'f' give "%-09.2f".
    if (item.precision >= 0) form += "." + std::to_string(item.precision);
    form += item.conversion;
    return form;
}

// Each flag has one bit, so counting from 0 to 31 goes through every combination: 1 left, 2 plus,
// 4 space, 8 zero, 16 alternative form.
FormatSpec SpecOf(char conversion, unsigned flags, int width, int precision) {
    FormatSpec item;
    item.left = (flags & 1) != 0;
    item.plus = (flags & 2) != 0;
    item.space = (flags & 4) != 0;
    item.zero = (flags & 8) != 0;
    item.alt = (flags & 16) != 0;
    item.width = width;
    item.precision = precision;
    item.conversion = conversion;
    return item;
}

// Compares one item with printf and records a difference.
class PrintfComparison {
public:
    // The value goes to snprintf as a variadic argument, so T must be the type that the conversion
    // reads: double for the floats, a 32-bit integer for the integers and %c, const char* for %s.
    template <typename T, typename Writer>
    void Check(const FormatSpec& item, T value, Writer write) {
        std::string form = FormOf(item);
        // Large enough for the longest item compared: DBL_MAX under %f with precision 99 has 309
        // digits before the point, and about 410 characters in all.
        char expected[1024];
        int n = snprintf(expected, sizeof expected, form.c_str(), value);
        char actual[kMaxFormatItem];
        size_t length = write(item, value, actual);
        // The order matters: a failed snprintf is caught before its negative result is cast, and
        // memcmp runs only once both lengths agree.
        if (n < 0 || static_cast<size_t>(n) != length || memcmp(expected, actual, length) != 0) {
            std::ostringstream what;
            // Seventeen significant digits tell any two different finite doubles apart, so the
            // reported value can be used to repeat the case.
            what.precision(17);
            what << form << " of " << value << ": printf [" << expected << "], got [" << std::string(actual, length)
                 << "]";
            mismatches.push_back(what.str());
        }
    }

    std::vector<std::string> mismatches;
};

// Among them are exact ties (0.125, 2.5), values whose rounding carries into a new digit
// (9.9999995), the neighbours of 1, powers of two around integer limits, and the largest and
// smallest subnormals. The signs are added by the loop, which also makes -0.0.
const std::vector<double> kSpecialDoubles = {
    0.0, 0.125, 0.375, 0.5, 1.5, 2.5, 0.05, 0.15, 0.25, 0.1, 0.3, 1.0 / 3, 2.0 / 3,
    9.5, 95, 9.9999995, 99999.95, 999999.5, 9999995, 0.00001, 0.0001, 0.00009999995,
    0.9999999999999999, 1.0000000000000002, 123.456, 123456789, 1234567, 12345678.5,
    4294967296.0, 1e15, 1e16, 9007199254740992.0, 9007199254740994.0, 1e17, 1e19,
    1.8446744073709552e19, 1e21, 1e22, 1e100, 1e300, DBL_MAX, 1e-7, 1e-10, 1e-300,
    DBL_MIN, 2.2250738585072009e-308, 4.9406564584124654e-324, INFINITY, NAN,
};

TEST(FormatItemTest, FloatsMatchPrintf) {
    PrintfComparison comparison;
    for (double magnitude : kSpecialDoubles)
        for (double value : {magnitude, -magnitude})
            for (char conversion : std::string("eEfgG"))
                for (unsigned flags = 0; flags < 32; flags++)
                    for (int width : {0, 9, 40})
                        for (int precision : {-1, 0, 1, 2, 3, 6, 10, 14, 17, 18, 19, 20, 40, 99}) {
                            FormatSpec item = SpecOf(conversion, flags, width, precision);
                            // Tests the magnitude, so that -999999.5 is left out as well.
                            if (item.alt && magnitude == 999999.5 && (conversion == 'g' || conversion == 'G'))
                                continue;  // the C library's fault, below
                            comparison.Check(item, value, FormatFloat);
                        }
    EXPECT_THAT(comparison.mismatches, IsEmpty());
}

// The alternative form keeps the point and, for %g, every trailing zero, also
// where rounding carries into one more digit and the item turns to the
// exponent form ("%#g" of 999999.5); there the C library's printf drops the
// zeros ("1.e+06"), which the C standard does not allow.
TEST(FormatItemTest, AlternativeFormKeepsItsPointAndZeros) {
    struct Case {
        char conversion;
        int precision;
        double value;
        const char* text;
    };
    // For %g the precision counts significant digits, and the exponent form starts once the
    // rounded exponent reaches it. 999.5 at three digits rounds to 1.00E+03, while 1e5 at the
    // default six stays "100000.". Precision 0 counts as 1, which gives "7.".
    const Case cases[] = {
        {'g', -1, 999999.5, "1.00000e+06"},
        {'G', 3, 999.5, "1.00E+03"},
        {'g', 2, 99.5, "1.0e+02"},
        {'g', -1, 0.0, "0.00000"},
        {'g', -1, 1e5, "100000."},
        {'g', 0, 7.0, "7."},
        {'f', 0, 2.0, "2."},
        {'e', 0, 3.0, "3.e+00"},
    };
    for (const Case& c : cases) {
        FormatSpec item = SpecOf(c.conversion, 16, 0, c.precision);
        char out[kMaxFormatItem];
        // The writer fills out while the arguments are evaluated, before the string constructor
        // reads it.
        EXPECT_EQ(std::string(out, FormatFloat(item, c.value, out)), c.text) << FormOf(item) << " of " << c.value;
    }
}

TEST(FormatItemTest, ArbitraryFloatsMatchPrintf) {
    PrintfComparison comparison;
    // The seed is fixed so that a failure can be reproduced; adding or removing a draw changes
    // every value after it.
    std::mt19937_64 random(20240611);
    for (int round = 0; round < 100000; round++) {
        double value;
        switch (round % 4) {
            case 0:  // any bit pattern
                value = std::bit_cast<double>(random());
                break;
            case 1:  // a decimal fraction
                // The cast to a signed type comes before the subtraction, so the numerator runs
                // from -1000000 to 1000000. The added 1 keeps the divisor from being zero.
                value = static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) /
                        static_cast<double>(random() % 1000 + 1);
                break;
            case 2:  // a binary fraction: exact ties for the shorter precisions
                // For example 5 scaled by 2^-1 is 2.5, a tie at precision 0.
                value = std::ldexp(static_cast<double>(random() % 100000), -static_cast<int>(random() % 24));
                break;
            default:  // a full mantissa over a wide range of exponents
                // The shift leaves 53 bits, as many as a double's significand holds, so the
                // conversion loses nothing.
                value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 160) - 110);
                break;
        }
        char conversion = "eEfgG"[random() % 5];
        // From -1, no precision, to 22.
        int precision = static_cast<int>(random() % 24) - 1;
        int width = random() % 2 == 0 ? 0 : static_cast<int>(random() % 30);
        comparison.Check(SpecOf(conversion, static_cast<unsigned>(random() % 32), width, precision), value,
                         FormatFloat);
    }
    EXPECT_THAT(comparison.mismatches, IsEmpty());
}

TEST(FormatItemTest, IntegersMatchPrintf) {
    PrintfComparison comparison;
    // Zero is needed for precision 0, where C writes no digits for it. The last value is the
    // lowest 32-bit integer, whose magnitude doesn't fit in int32_t.
    const std::vector<int64_t> values = {0, 1, -1, 7, 8, 42, -42, 255, 1000, -100000, 2147483647, -2147483647 - 1};
    for (int64_t value : values)
        for (char conversion : std::string("diouxX"))
            for (unsigned flags = 0; flags < 32; flags++)
                for (int width : {0, 1, 5, 12, 99})
                    for (int precision : {-1, 0, 1, 3, 10, 99}) {
                        FormatSpec item = SpecOf(conversion, flags, width, precision);
                        // The unsigned conversions see negative values wrapped modulo 2^32: -1
                        // becomes 4294967295, or ffffffff under %x.
                        if (conversion == 'd' || conversion == 'i')
                            comparison.Check(item, static_cast<int32_t>(value), FormatSigned);
                        else
                            comparison.Check(item, static_cast<uint32_t>(value), FormatUnsigned);
                    }
    EXPECT_THAT(comparison.mismatches, IsEmpty());
}

TEST(FormatItemTest, CharsAndTextsMatchPrintf) {
    PrintfComparison comparison;
    // %c converts its argument to unsigned char, so -56 must write byte 200 and 321 must write 65,
    // the letter A.
    for (int32_t value : {65, 122, 200 - 256, 256 + 65})
        for (unsigned flags = 0; flags < 32; flags++)
            for (int width : {0, 1, 5, 99}) comparison.Check(SpecOf('c', flags, width, -1), value, FormatChar);
    // FormatText takes the text's length as an argument of its own; this fits it to the three
    // arguments that Check passes.
    auto text_writer = [](const FormatSpec& item, const char* text, char* out) {
        return FormatText(item, text, strlen(text), out);
    };
    for (const char* text : {"", "a", "abc", "hello world"})
        for (unsigned flags = 0; flags < 32; flags++)
            for (int width : {0, 1, 5, 99})
                for (int precision : {-1, 0, 1, 3, 99})
                    comparison.Check(SpecOf('s', flags, width, precision), text, text_writer);
    EXPECT_THAT(comparison.mismatches, IsEmpty());
}

// The length of 5 reaches past the zero byte, yet only "ab" may be written, as %s would do. The
// padding counts the bytes written: four blanks for "ab" in width 6, five once precision 1 leaves
// "a".
TEST(FormatItemTest, TextStopsAtZeroByte) {
    FormatSpec item = SpecOf('s', 0, 6, -1);
    char out[kMaxFormatItem];
    EXPECT_EQ(std::string(out, FormatText(item, "ab\0cd", 5, out)), "    ab");
    item.precision = 1;
    EXPECT_EQ(std::string(out, FormatText(item, "ab\0cd", 5, out)), "     a");
}

TEST(FormatItemTest, CharWritesZeroByte) {
    char out[kMaxFormatItem];
    // The expected string needs its explicit length of 3, or it would end at the zero byte and be
    // empty. Flag 1 aligns left, so the blanks follow the byte.
    EXPECT_EQ(std::string(out, FormatChar(SpecOf('c', 1, 3, -1), 0, out)), std::string("\0  ", 3));
}

}  // namespace
