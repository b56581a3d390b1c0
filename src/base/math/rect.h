#pragma once

#include <algorithm>
#include <cstdint>

// A rectangle in pixels; right and bottom are exclusive edges.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  TRect() = default;
  TRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // No area: also true for the inverted result of a disjoint Intersect.
  bool IsEmpty() const { return right <= left || bottom <= top; }

  void Assign(const TRect& o) { *this = o; }
  // The overlap of a and b, not normalised: for disjoint rectangles right
  // may end up below left or bottom below top.
  void Intersect(const TRect& a, const TRect& b) {
    *this = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
             std::min(a.bottom, b.bottom)};
  }
  // The smallest rectangle holding both (no special case for empty ones).
  void Union(const TRect& a, const TRect& b) {
    *this = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
  }

  // The rectangle moved by (dx, dy), each edge held to the 32-bit range.
  TRect Moved(int64_t dx, int64_t dy) const {
    const auto held = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {held(left + dx), held(top + dy), held(right + dx), held(bottom + dy)};
  }

  bool operator==(const TRect& o) const = default;
};
