/*
 * Checks reading numbers from the start of a text and writing them as printf does. Reading returns
 * the count of bytes taken, with 0 for no number, and puts the result in an output argument whose
 * type, double or float, sets the precision. Hexadecimal forms are read when the caller asks for
 * them.
 */
#include "base/text/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(NumberTextTest, ReadsTheLongestNumberAtTheStart) {
  struct Case {
    const char* text;
    size_t read;  // 0: no number
    double value;
  };
  // An incomplete exponent is given back, so "1e+" reads one byte. Range is judged on the whole
  // number, not on the exponent alone: 0.00000000001e310 is 1e-11 times 1e310, thus 1e299, while
  // 1e20 times 1e300 overflows to infinity.
  const Case cases[] = {
      {"12.5", 4, 12.5},
      {"+2.75x", 5, 2.75},
      {".5", 2, 0.5},
      {"5.", 2, 5.0},
      {"1,5", 1, 1.0},  // a comma is no decimal point
      {"-2.5E2", 6, -250.0},
      {"1e", 1, 1.0},
      {"1e+", 1, 1.0},
      {"0x1p3", 1, 0.0},  // decimal only: the 0
      {"", 0, 0},
      {".", 0, 0},
      {"-.e1", 0, 0},
      {" 1", 0, 0},
      {"inf", 0, 0},
      {"nan", 0, 0},
      // past the range and below it, whatever the digits before the exponent
      {"1e999", 5, kInfinity},
      {"-1e999", 6, -kInfinity},
      {"1e99999999999999999999", 22, kInfinity},
      {"0.00000000001e310", 17, 1e299},
      {"1e-999", 6, 0.0},
      {"123456789e-340", 14, 0.0},
      {"100000000000000000000e300", 25, kInfinity},
      {"4.9406564584124654e-324", 23, 4.9406564584124654e-324},
  };
  for (const Case& c : cases) {
    // The -7 is a marker: a refused text must leave the caller's variable as it was.
    double value = -7;
    EXPECT_EQ(base::ReadNumberText(c.text, value), c.read) << c.text;
    EXPECT_EQ(value, c.read == 0 ? -7 : c.value) << c.text;
  }
  double zero = 1;
  base::ReadNumberText("-0", zero);
  // Negative zero equals zero, so the sign bit has to be checked apart.
  EXPECT_TRUE(zero == 0 && std::signbit(zero));
  base::ReadNumberText("-1e-999", zero);
  EXPECT_TRUE(zero == 0 && std::signbit(zero));
  // Only the given bytes are read: no terminating zero is needed.
  double cut = 0;
  // The view ends before the 5 although that byte is there in memory; a reader running past the
  // end would give 2.75.
  EXPECT_EQ(base::ReadNumberText(std::string_view("2.75", 3), cut), 3u);
  EXPECT_EQ(cut, 2.7);
}

TEST(NumberTextTest, ReadsHexadecimalFloatsWhenAsked) {
  struct Case {
    const char* text;
    size_t read;
    float value;
  };
  // In "0x1e2" the e is a digit: 256 + 224 + 2 = 482. A prefix without digits after it falls back
  // to the lone 0, and a p without an exponent is left unread.
  const Case cases[] = {
      {"0x1.8p1", 7, 3.0f}, {"-0X.8", 5, -0.5f},       {"0x10", 4, 16.0f},
      {"0x1p", 3, 1.0f},    {"0x1e2", 5, 482.0f},      {"0x", 1, 0.0f},
      {"0xg", 1, 0.0f},     {"0x1p200", 7, HUGE_VALF}, {"0x1p-200", 8, 0.0f},
  };
  for (const Case& c : cases) {
    float value = -7;
    EXPECT_EQ(base::ReadNumberText(c.text, value, base::NumberForms::kDecimalOrHexadecimal), c.read)
        << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// Read at single precision, a text gives the float nearest to it, not the
// float nearest to its nearest double.
TEST(NumberTextTest, ReadsTheNearestFloat) {
  struct Case {
    const char* text;
    float value;
  };
  // The limit for rounding down to FLT_MAX lies near 3.40282357e38, between the second and third
  // cases. At the low end 1e-45 is more than half the smallest float, about 1.4e-45, and 1e-46 is
  // less.
  const Case cases[] = {
      {"3.4028235e+38", FLT_MAX},  {"-3.40282356e38", -FLT_MAX},
      {"3.4028236e38", HUGE_VALF}, {"7.038531e-26", 7.038531e-26f},
      {"1e-45", 1e-45f},           {"1e-46", 0.0f},
  };
  for (const Case& c : cases) {
    float value = -7;
    base::ReadNumberText(c.text, value);
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(NumberTextTest, WritesWhatPrintfWritesInTheCLocale) {
  struct Case {
    double value;
    char conversion;
    int precision;
    const char* text;
  };
  const Case cases[] = {
      {1.5, 'f', 2, "1.50"},         {2.5, 'f', 0, "2"},
      {0.125, 'f', 2, "0.12"},  // the exact binary value's tie goes to even
      {-0.0, 'f', 1, "-0.0"},        {1e20, 'f', 0, "100000000000000000000"},
      {1.5, 'e', 6, "1.500000e+00"}, {1e-300, 'e', 2, "1.00e-300"},
      {0.5, 'g', 6, "0.5"},          {1e20, 'g', 6, "1e+20"},
      {0.0001, 'g', 6, "0.0001"},    {123456789.0, 'g', -1, "1.23457e+08"},
      {kInfinity, 'f', 2, "inf"},    {-kInfinity, 'g', 6, "-inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(base::PrintfNumberText(c.value, c.conversion, c.precision), c.text) << c.text;
  // The longest whole part has 309 digits; with the point and 99 decimals the text is 409
  // characters, which must not be cut.
  EXPECT_EQ(base::PrintfNumberText(DBL_MAX, 'f', 99).size(), 309u + 1 + 99);
}

}  // namespace
