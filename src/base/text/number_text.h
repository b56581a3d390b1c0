#pragma once

#include <string>

namespace base {

// A number as text that reads back as the very same number, whatever the
// process's locale (the C library's number formats follow it, so that a
// script that sets the desktop's locale would otherwise write "12,5"): a
// whole number up to 2^53 as its digits ("12", "-0"); any other with the
// fewest digits that read back as it, always with an exponent ("1e-07",
// "1.25e+01"), so that a reader can tell this form from six fixed
// decimals. An infinity is a decimal past the range ("1e999"), which reads
// back as one; a value that is not a number has no text that reads back as
// it and is written 0.
std::string RoundTripNumberText(double value);
// The same for a single-precision number: the fewest digits that read back,
// at single precision, as the same number (1e-07f is "1e-07", where its
// double's digits would be "9.99999993922529e-08").
std::string RoundTripNumberText(float value);

}  // namespace base
