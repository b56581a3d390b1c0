#pragma once

#include "base/math/color.h"

// A colour of four floats r, g, b, a, each 0 to 1. All zero by default.
struct TColorF {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  TColorF() = default;
  TColorF(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  // Sets the channels from 0..255 integers, each divided by 255.
  void SetBytes(int red, int green, int blue, int alpha);
  // True when any channel differs (exact comparison).
  bool NotEqual(const TColorF& o) const { return r != o.r || g != o.g || b != o.b || a != o.a; }
  static bool NotEqual(const TColorF& x, const TColorF& y) { return x.NotEqual(y); }
  bool operator==(const TColorF& o) const { return !NotEqual(o); }
  bool operator!=(const TColorF& o) const { return NotEqual(o); }

  // Packed as 0xAARRGGBB, each channel times 255 and truncated.
  TColor ToColor() const;
};
