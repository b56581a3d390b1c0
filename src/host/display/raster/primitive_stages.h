#pragma once

// What the stages of the primitive drawer share: the fixed-point and
// guard-band limits, the small conversions, the clip planes, how a draw's
// texture stage and blend are classified. Internal to the drawer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/display/raster/prepared_draw.h"
#include "host/display/raster/primitive_drawer.h"

namespace host::display::raster::stages {

// Sub-pixel precision of triangle corners: 1/256 pixel.
constexpr int kSubBits = 8;
constexpr double kSub = 1 << kSubBits;
// Screen coordinates beyond this many pixels are clipped first, so that the
// fixed-point edge functions cannot overflow.
constexpr double kGuardBand = 1 << 19;

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline bool Finite(double v) { return std::isfinite(v); }

inline float ByteOf(uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFFu); }

inline void ColourToAttr(uint32_t c, float* attr) {
  attr[0] = ByteOf(c, 16);
  attr[1] = ByteOf(c, 8);
  attr[2] = ByteOf(c, 0);
  attr[3] = ByteOf(c, 24);
}

inline uint32_t ClampByte(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint32_t>(v + 0.5);
}

// A clip plane as a signed distance: inside when >= 0.
struct ClipPlane {
  double x, y, z, w;
  double Distance(const ClipVertex& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};

inline ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, double t) {
  ClipVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.w = a.w + (b.w - a.w) * t;
  for (int i = 0; i < kAttributes; ++i) r.attr[i] = static_cast<float>(a.attr[i] + (b.attr[i] - a.attr[i]) * t);
  return r;
}

inline ScreenVertex Lerp(const ScreenVertex& a, const ScreenVertex& b, double t) {
  ScreenVertex r;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  r.rhw = a.rhw + (b.rhw - a.rhw) * t;
  for (int i = 0; i < kAttributes; ++i) r.attr[i] = static_cast<float>(a.attr[i] + (b.attr[i] - a.attr[i]) * t);
  return r;
}

// The clip-space planes: w > 0 (slightly), 0 <= z <= w, and a guard band
// in x and y that keeps screen coordinates inside the fixed-point range.
using ClipPlaneSet = std::array<ClipPlane, 7>;

inline ClipPlaneSet ClipPlanes(const Viewport& vp) {
  const double gx = 2.0 * kGuardBand / std::max<uint32_t>(vp.width, 1);
  const double gy = 2.0 * kGuardBand / std::max<uint32_t>(vp.height, 1);
  return {{{0, 0, 0, 1}, {0, 0, 1, 0}, {0, 0, -1, 1}, {1, 0, 0, gx}, {-1, 0, 0, gx}, {0, 1, 0, gy}, {0, -1, 0, gy}}};
}

constexpr double kMinW = 1e-7;

inline bool Inside(const ClipVertex& v, const ClipPlaneSet& planes) {
  if (v.w < kMinW) return false;
  for (const ClipPlane& p : planes) {
    if (p.Distance(v) < 0) return false;
  }
  return true;
}

CombineKind ClassifyCombine(const DrawState& s);
BlendKind ClassifyBlend(const DrawState& s);

}  // namespace host::display::raster::stages
