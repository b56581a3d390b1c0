/*
 * Judges whether a text from a file is one whole number, and quotes such text for messages. Both
 * number tests drop the blanks around the text and then require the number to reach its end; they
 * give a verdict, not the value.
 */
#include "game/match_three/value_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/text/number_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without the blanks around it.
std::string_view Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsNumberBlank(text[begin])) ++begin;
  while (end > begin && IsNumberBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

bool IsNumberBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsPlainInteger(std::string_view text) {
  const std::string_view number = Trimmed(text);
  size_t p = 0;
  bool negative = false;
  if (p < number.size() && (number[p] == '-' || number[p] == '+')) negative = number[p++] == '-';
  const size_t digits = p;
  int64_t value = 0;
  for (; p < number.size() && IsDigit(number[p]); ++p) {
    value = value * 10 + (number[p] - '0');
    // Allows one more than INT32_MAX because -2147483648 has that magnitude; the sign is settled
    // after the loop. Stopping here also keeps a long row of digits from overflowing `value`.
    if (value > int64_t{INT32_MAX} + 1) return false;
  }
  if (p == digits || (!negative && value > INT32_MAX)) return false;
  return p == number.size();
}

bool IsPlainNumber(std::string_view text) {
  const std::string_view number = Trimmed(text);
  float value = 0;
  const size_t read = base::ReadNumberText(number, value, base::NumberForms::kDecimalOrHexadecimal);
  // An empty or blank text reads 0 of 0 characters, so the sizes alone would let it pass.
  return read != 0 && read == number.size();
}

TString QuotedForMessage(std::string_view text) {
  constexpr size_t kShown = 24;
  std::string out = "\"";
  // The limit counts bytes of the text, not of the result, where an escaped byte takes four
  // characters.
  for (size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (text.size() > kShown) out += "...";
  out += "\"";
  return TString(out.c_str());
}
