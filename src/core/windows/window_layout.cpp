#include "core/windows/window_layout.h"

#include <cstdlib>

namespace window_layout {
namespace {

int32_t ResolvePosition(int32_t c, int32_t parent, int32_t size, bool hasAlign) {
  if (c >= 0 && c <= kPlainPositionLimit) return c;
  if (IsCentred(c)) return parent / 2 - size / 2 + (c - kCenter);
  if (c > kCentredPositionLimit) return parent - (kMax - c);
  return hasAlign ? c : parent + c;
}

}  // namespace

void Resolve(int32_t& position, int32_t& size, int32_t parent, bool hasAlign) {
  const int32_t c = position;
  const int32_t s = size;
  const int32_t extent = std::abs(s);
  if (extent > kPlainSizeLimit && c > kPlainPositionLimit) {
    // Stretched about the centre (or about a point measured from the far
    // edge): the same margin on both sides.
    const int32_t q = c > kCentredPositionLimit ? parent - (kMax - c) : c - kCenter;
    if (q >= 0) {
      position = 2 * q;
      size = extent + parent - 2 * q - kMax;
    } else {
      position = 0;
      size = extent + parent + 2 * q - kMax;
    }
    return;
  }
  if (s < 0 && extent <= kPlainSizeLimit) {
    position = ResolvePosition(c, parent, extent, hasAlign) - extent;
    size = extent;
    return;
  }
  position = ResolvePosition(c, parent, s, hasAlign);
  // A size beyond the plain range reaches to a margin before the far edge; a
  // negative one of that range (which has no rule of its own) counts as its
  // magnitude.
  if (extent > kPlainSizeLimit) size = parent - position - (kMax - extent);
}

}  // namespace window_layout
