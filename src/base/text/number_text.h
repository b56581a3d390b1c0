#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Numbers as text and back, with "." as the decimal point whatever the
// process's locale. The C library's number formats and readers follow the
// locale, so that once a script sets the desktop's locale (a German one has
// a decimal comma) they would write "12,5" and read "12.5" as 12: every
// number text that is written to be read again, by the engine or as Lua,
// goes through here.

namespace base {

// A number as text that reads back as the very same number: a whole number
// up to 2^53 as its digits ("12", "-0"); any other with the fewest digits
// that read back as it, always with an exponent ("1e-07", "1.25e+01"), so
// that a reader can tell this form from six fixed decimals. An infinity is a
// decimal past the range ("1e999"), which reads back as one; a value that is
// not a number has no text that reads back as it and is written 0.
std::string RoundTripNumberText(double value);
// The same for a single-precision number: the fewest digits that read back,
// at single precision, as the same number (1e-07f is "1e-07", where its
// double's digits would be "9.99999993922529e-08").
std::string RoundTripNumberText(float value);

// The text printf gives in the "C" locale for the conversion 'e', 'f' or
// 'g' with this precision ("%.2f" of 1.5 is "1.50", "%g" is precision 6):
// the same digits, correctly rounded, with a "."; "inf" and "nan" as
// printf writes them.
std::string PrintfNumberText(double value, char conversion, int precision);

// Which number forms a reader takes.
enum class NumberForms {
  kDecimal,  // [sign] digits [. digits] [e|E [sign] digits]
  // Also a hexadecimal float: [sign] 0x|0X hexdigits [. hexdigits]
  // [p|P [sign] digits], whose exponent is binary ("0x1.8p1" is 3).
  kDecimalOrHexadecimal,
};

// Reads the number that `text` starts with (no white space before it): the
// longest prefix of one of the forms, where the digits before or after the
// point may be left out but not both, and an exponent without digits is not
// part of it ("1e" reads 1). No "inf" or "nan". Answers how many bytes were
// read, 0 when no number starts the text (`value` is then unchanged);
// `value` is the number nearest to the text, an infinity past the range, a
// zero below it, each with the text's sign ("-0" is minus zero).
size_t ReadNumberText(std::string_view text, double& value,
                      NumberForms forms = NumberForms::kDecimal);
// The same read to the nearest single-precision number (the text of the
// largest float, "3.4028235e+38", is that float, though as a double it lies
// a little above it).
size_t ReadNumberText(std::string_view text, float& value,
                      NumberForms forms = NumberForms::kDecimal);

}  // namespace base
