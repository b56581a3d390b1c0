/*
 * Converts colors by arithmetic alone, with no shared state. Both conversions from RGB take the
 * largest and smallest channel and share Hue; HSL goes back by sampling the HueChannel curve three
 * times, a third of a turn apart. Hex output takes channels on a 0 to 255 scale instead.
 */
#include "framework/core/services/color_conversion.h"

#include <algorithm>
#include <cmath>

namespace {

float HueChannel(float p, float q, float t) {
  // One wrap is enough: a hue in 0 to 1 shifted by a third stays within -1/3 to 4/3.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0f / 6) return p + (q - p) * 6 * t;
  if (t < 1.0f / 2) return q;
  if (t < 2.0f / 3) return p + (q - p) * (2.0f / 3 - t) * 6;
  return p;
}

float Hue(const TColorRGBA& c, float max, float min) {
  if (max == min) return 0;
  const float d = max - min;
  float h;
  if (c.r == max) {
    // Below green, blue pulls the hue negative, so a full turn is added: (1, 0, 0.5) gives -1/12 +
    // 1 = 11/12.
    h = (c.g - c.b) / (6 * d) + (c.g < c.b ? 1.0f : 0.0f);
  } else if (c.g == max) {
    h = (c.b - c.r) / (6 * d) + 1.0f / 3;
  } else {
    h = (c.r - c.g) / (6 * d) + 2.0f / 3;
  }
  // Bring into 0..1 without looping on huge or non-finite input.
  if (!std::isfinite(h)) return 0;
  if (h > 1 || h < 0) h -= std::floor(h);
  return h;
}

unsigned HexByte(double v) {
  // The negated test also catches NaN, and both tests must precede the cast, which is undefined
  // for values unsigned cannot hold.
  if (!(v >= 0) || v >= 256) return 255;
  return std::min(static_cast<unsigned>(v), 255u);
}

}  // namespace

TColorRGBA RGBFromHSL(float h, float s, float l, float a) {
  if (s == 0) return {l, l, l, a};
  const float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float p = 2 * l - q;
  return {HueChannel(p, q, h + 1.0f / 3), HueChannel(p, q, h), HueChannel(p, q, h - 1.0f / 3), a};
}

TColorRGBA RGBFromHSV(float h, float s, float v, float a) {
  const float fi = std::floor(h * 6);
  if (!std::isfinite(fi) || fi < 0) return {};
  const float f = h * 6 - fi;
  const float p = v * (1 - s);
  const float q = v * (1 - f * s);
  const float t = v * (1 - (1 - f) * s);
  // Hue 1 gives sector 6, which wraps to 0, red again; fmod also keeps a huge hue within int
  // range.
  switch (static_cast<int>(std::fmod(fi, 6.0f))) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

TColorTriple HSLFromRGB(const TColorRGBA& c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  const float l = (max + min) / 2;
  float s = 0;
  if (l != 0 && max != min) s = l > 0.5f ? (max - min) / (2 - 2 * l) : (max - min) / (2 * l);
  return {Hue(c, max, min), s, l};
}

TColorTriple HSVFromRGB(const TColorRGBA& c) {
  const float max = std::max({c.r, c.g, c.b});
  const float min = std::min({c.r, c.g, c.b});
  return {Hue(c, max, min), max == 0 ? 0 : 1 - min / max, max};
}

std::string RGBToHex(double r, double g, double b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned v : {HexByte(r), HexByte(g), HexByte(b)}) {
    text += kDigits[v >> 4];
    text += kDigits[v & 15];
  }
  return text;
}
