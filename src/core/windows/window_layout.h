#pragma once

#include <cstdint>

// The integer coding of window positions and sizes in descriptions, resolved
// against the parent's extent on one axis.
//
//   position c: 0..40000 plain; up to 106666 centred, offset by c - kCenter;
//               above that, measured from the far edge (kMax - c before it);
//               negative, measured back from the far edge unless aligned.
//   size s:     0..80000 plain; larger reaches to kMax - s before the far
//               edge; negative extends backwards from the position.
namespace window_layout {

constexpr int32_t kCenter = 80000;
constexpr int32_t kMax = 160000;
constexpr int32_t kPlainPositionLimit = 40000;   // largest plain position
constexpr int32_t kCentredPositionLimit = 106666;  // largest centred position
constexpr int32_t kPlainSizeLimit = 80000;        // largest plain size

// True for a position in the centred range.
constexpr bool IsCentred(int32_t c) { return c > kPlainPositionLimit && c <= kCentredPositionLimit; }
// True for a position or size that needs the parent's extent.
constexpr bool IsCodedPosition(int32_t c) { return c < 0 || c > kPlainPositionLimit; }
constexpr bool IsCodedSize(int32_t s) { return s < 0 || s > kPlainSizeLimit; }

// Resolves a coded position and size in place against the parent extent.
void Resolve(int32_t& position, int32_t& size, int32_t parentExtent, bool hasAlign);

}  // namespace window_layout
