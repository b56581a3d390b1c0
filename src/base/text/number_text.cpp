#include "base/text/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A number text taken apart: where its digits begin and end (its sign and
// "0x" before them), and its order of magnitude, roughly: the power of ten
// (of two, when hexadecimal) of its leading digit. The conversion reports a
// number past the range and one below it alike; the order tells them apart,
// and near those limits it is hundreds away from zero.
struct NumberSpan {
  bool negative = false;
  bool hexadecimal = false;
  size_t digits = 0;  // where the digits begin
  size_t end = 0;     // where the number ends; 0 when none starts the text
  long long order = 0;
};

NumberSpan Scan(std::string_view text, NumberForms forms) {
  const auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
  NumberSpan span;
  size_t p = 0;
  if (at(p) == '+' || at(p) == '-') span.negative = at(p++) == '-';
  span.hexadecimal = forms == NumberForms::kDecimalOrHexadecimal && at(p) == '0' &&
                     (at(p + 1) == 'x' || at(p + 1) == 'X') &&
                     (IsHexDigit(at(p + 2)) || (at(p + 2) == '.' && IsHexDigit(at(p + 3))));
  if (span.hexadecimal) p += 2;
  bool (*const digit)(char) = span.hexadecimal ? IsHexDigit : IsDigit;
  span.digits = p;
  const size_t whole = p;
  while (digit(at(p))) ++p;
  const size_t wholeEnd = p;
  size_t fraction = p;
  if (at(p) == '.') {
    fraction = ++p;
    while (digit(at(p))) ++p;
  }
  if (wholeEnd == whole && p == fraction) return NumberSpan{};
  // The leading digit's place: the whole digits after leading zeros, or
  // minus the zeros that open the fraction.
  size_t lead = whole;
  while (lead < wholeEnd && text[lead] == '0') ++lead;
  long long place = static_cast<long long>(wholeEnd - lead);
  if (lead == wholeEnd) {
    size_t zero = fraction;
    while (zero < p && text[zero] == '0') ++zero;
    place = -static_cast<long long>(zero - fraction);
  }
  long long exponent = 0;
  const char letter = span.hexadecimal ? 'p' : 'e';
  if (at(p) == letter || at(p) == letter - 'a' + 'A') {
    size_t q = p + 1;
    const bool negativeExponent = at(q) == '-';
    if (at(q) == '+' || at(q) == '-') ++q;
    if (IsDigit(at(q))) {
      // Saturated: any exponent this large is past the range either way.
      constexpr long long kFar = 1000000000;
      while (IsDigit(at(q))) {
        if (exponent < kFar) exponent = exponent * 10 + (at(q) - '0');
        ++q;
      }
      if (negativeExponent) exponent = -exponent;
      p = q;
    }
  }
  span.order = (span.hexadecimal ? 4 * place : place) + exponent;
  span.end = p;
  return span;
}

template <typename Number>
size_t ReadNumber(std::string_view text, Number& value, NumberForms forms) {
  const NumberSpan span = Scan(text, forms);
  if (span.end == 0) return 0;
  Number read = 0;
  const std::from_chars_result result =
      std::from_chars(text.data() + span.digits, text.data() + span.end, read,
                      span.hexadecimal ? std::chars_format::hex : std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range)
    read = span.order > 0 ? std::numeric_limits<Number>::infinity() : Number(0);
  else if (result.ec != std::errc())
    return 0;
  value = span.negative ? -read : read;
  return span.end;
}

}  // namespace

std::string RoundTripNumberText(double value) { return RoundTripText(value); }
std::string RoundTripNumberText(float value) { return RoundTripText(value); }

std::string PrintfNumberText(double value, char conversion, int precision) {
  const std::chars_format format = conversion == 'f'   ? std::chars_format::fixed
                                   : conversion == 'e' ? std::chars_format::scientific
                                                       : std::chars_format::general;
  // "%f" of the largest double has 309 digits before the point.
  std::string text(static_cast<size_t>(precision < 0 ? 6 : precision) + 330, '\0');
  const std::to_chars_result written = std::to_chars(text.data(), text.data() + text.size(), value,
                                                     format, precision < 0 ? 6 : precision);
  text.resize(written.ec == std::errc() ? static_cast<size_t>(written.ptr - text.data()) : 0);
  return text;
}

size_t ReadNumberText(std::string_view text, double& value, NumberForms forms) {
  return ReadNumber(text, value, forms);
}
size_t ReadNumberText(std::string_view text, float& value, NumberForms forms) {
  return ReadNumber(text, value, forms);
}

}  // namespace base
