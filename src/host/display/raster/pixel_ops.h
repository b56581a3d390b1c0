#pragma once

#include <algorithm>
#include <cstdint>

#include "host/display/raster/render_states.h"

// The integer colour arithmetic of the pixel pipeline: 8-bit channels in
// 0xAARRGGBB words, products rounded exactly (a × b / 255 to the nearest),
// sums saturated at 255. Every path (fast or general) uses these, so a fast
// path draws the same picture as the general one.
namespace host::display::raster {

[[gnu::always_inline]] inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFFu; }
[[gnu::always_inline]] inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// a × b / 255 rounded to the nearest integer, for a, b in 0..255.
[[gnu::always_inline]] inline uint32_t Mul8(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128u;
  return (t + (t >> 8)) >> 8;
}

// Mul8 on the two channels of each 0x00FF00FF lane pair at once.
[[gnu::always_inline]] inline uint32_t Mul8Lanes(uint32_t lanes, uint32_t f) {
  uint32_t t = lanes * f + 0x00800080u;
  return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Saturates lanes of 0..510 to 0..255.
[[gnu::always_inline]] inline uint32_t SaturateLanes(uint32_t lanes) {
  const uint32_t over = lanes & 0x01000100u;
  return (lanes | (over - (over >> 8))) & 0x00FF00FFu;
}

// Each channel of c times the matching channel of m.
[[gnu::always_inline]] inline uint32_t Modulate(uint32_t c, uint32_t m) {
  return Pack(Mul8(Channel(c, 24), Channel(m, 24)), Mul8(Channel(c, 16), Channel(m, 16)),
              Mul8(Channel(c, 8), Channel(m, 8)), Mul8(Channel(c, 0), Channel(m, 0)));
}

// Colour channels saturated-added, alpha from c.
[[gnu::always_inline]] inline uint32_t AddColour(uint32_t c, uint32_t add) {
  const uint32_t rb = SaturateLanes((c & 0x00FF00FFu) + (add & 0x00FF00FFu));
  const uint32_t g = std::min<uint32_t>(255u, Channel(c, 8) + Channel(add, 8));
  return (c & 0xFF000000u) | rb | g << 8;
}

// s × alpha + d × (255 - alpha) per channel, alpha channel included.
[[gnu::always_inline]] inline uint32_t BlendNormal(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 255u) return s;
  if (a == 0u) return d;
  const uint32_t ia = 255u - a;
  const uint32_t rb = SaturateLanes(Mul8Lanes(s & 0x00FF00FFu, a) + Mul8Lanes(d & 0x00FF00FFu, ia));
  const uint32_t ag = SaturateLanes(Mul8Lanes((s >> 8) & 0x00FF00FFu, a) + Mul8Lanes((d >> 8) & 0x00FF00FFu, ia));
  return rb | ag << 8;
}

// s × alpha + d per channel (alpha channel: As × As + Ad), saturated.
[[gnu::always_inline]] inline uint32_t BlendAdditive(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  const uint32_t rb = SaturateLanes(Mul8Lanes(s & 0x00FF00FFu, a) + (d & 0x00FF00FFu));
  const uint32_t ag = SaturateLanes(Mul8Lanes((s >> 8) & 0x00FF00FFu, a) + ((d >> 8) & 0x00FF00FFu));
  return rb | ag << 8;
}

// A value against a reference by a compare function (alpha and depth
// tests).
inline bool Passes(Compare f, uint32_t value, uint32_t ref) {
  switch (f) {
    case Compare::NEVER: return false;
    case Compare::LESS: return value < ref;
    case Compare::EQUAL: return value == ref;
    case Compare::LESSEQUAL: return value <= ref;
    case Compare::GREATER: return value > ref;
    case Compare::NOTEQUAL: return value != ref;
    case Compare::GREATEREQUAL: return value >= ref;
    case Compare::ALWAYS: return true;
  }
  return true;
}

}  // namespace host::display::raster
