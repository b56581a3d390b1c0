#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

// A floating-point number as an integer type: truncated toward zero, a value
// beyond the type's range (infinities among them) clamped to its nearest end,
// NaN as 0. A plain cast of a number that does not fit is undefined
// behaviour, and numbers from scripts and files can be anything (1e10, 1/0),
// so every such number that becomes an integer goes through here.
template <std::integral Int>
constexpr Int ClampedInteger(double number) {
  if (number != number) return 0;
  // Both ends are powers of two (or 0), so exact as doubles: at or past the
  // upper bound (2^bits for the largest value + 1) the value is the maximum.
  constexpr double kUpper = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  constexpr double kLower = static_cast<double>(std::numeric_limits<Int>::min());
  if (number >= kUpper) return std::numeric_limits<Int>::max();
  if (number <= kLower) return std::numeric_limits<Int>::min();
  return static_cast<Int>(number);
}

constexpr int32_t ClampedInt32(double number) { return ClampedInteger<int32_t>(number); }

// A sum or difference worked out in 64 bits, held to the 32-bit range: for
// pixel arithmetic on values that scripts may have set to either end.
constexpr int32_t SaturatedInt32(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN   ? INT32_MIN
                              : value > INT32_MAX ? INT32_MAX
                                                  : value);
}
