#include "base/text/number_text.h"

#include <charconv>
#include <cmath>

namespace base {
namespace {

// The largest whole numbers a double holds exactly, one after another.
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

template <typename Number>
std::string RoundTripText(Number value) {
  if (std::isnan(value)) return "0";
  if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
  char buffer[64];
  const double wide = static_cast<double>(value);
  // A whole number's digits are exact at any precision the number has.
  const std::to_chars_result written =
      wide == std::trunc(wide) && std::fabs(wide) <= kLargestExactWhole
          ? std::to_chars(buffer, buffer + sizeof buffer, wide, std::chars_format::fixed, 0)
          : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  return std::string(buffer, written.ptr);
}

}  // namespace

std::string RoundTripNumberText(double value) { return RoundTripText(value); }
std::string RoundTripNumberText(float value) { return RoundTripText(value); }

}  // namespace base
