/*
 * Keeps the arithmetic and numbering of the path search free of integer wraparound by summing in
 * double.
 */
#include "framework/zones/path/search_distance.h"

#include <cmath>
#include <limits>

namespace zones::path {

int32_t AddTruncated(int32_t distance, float length) {
  constexpr double kLargest = std::numeric_limits<int32_t>::max();
  double step = std::isnan(length) ? 0.0 : std::trunc(static_cast<double>(length));
  if (step < 0.0) step = 0.0;
  const double sum = static_cast<double>(distance) + step;
  if (sum >= kLargest) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(sum);
}

bool RouteIsShorter(int32_t distance, int32_t through, float length) {
  if (distance == kNoDistance) return true;
  // With 10 + 2.9, AddTruncated stores 12, yet a stored 13 loses to this route (13 > 12.9) and a
  // stored 12 stays.
  return static_cast<double>(distance) > static_cast<double>(through) + static_cast<double>(length);
}

}  // namespace zones::path

#include "framework/zones/path/search_marks.h"

namespace zones::path {

uint32_t NextSearchId() {
  static uint32_t last = 0;
  // Steps over 0 when the counter wraps.
  if (++last == 0) ++last;
  return last;
}

}  // namespace zones::path
