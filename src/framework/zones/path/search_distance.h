#pragma once

#include <cstdint>

namespace zones::path {

// The distance of a node that no route has reached yet.
inline constexpr int32_t kNoDistance = -1;

// A stored distance plus an edge length truncated toward zero, as the search
// keeps it. Lengths are non-negative; a length that is not a number counts as
// 0, and sums beyond the 32-bit range stay at its largest value instead of
// wrapping round to a negative distance.
int32_t AddTruncated(int32_t distance, float length);

// Whether a route through a node stored at `through` with an edge of `length`
// is strictly shorter than the node's stored `distance`: the two integers
// taken exactly and the length added unrounded. An equal route loses, so the
// first route found to a node keeps it.
bool RouteIsShorter(int32_t distance, int32_t through, float length);

}  // namespace zones::path
