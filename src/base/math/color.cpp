#include "base/math/color.h"

namespace {

uint32_t Channel(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // negative, zero or NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<uint32_t>(scaled);  // truncates toward zero
}

}  // namespace

TColor::TColor(const float* rgba)
    : mValue(Channel(rgba[3]) << 24 | Channel(rgba[0]) << 16 | Channel(rgba[1]) << 8 | Channel(rgba[2])) {}
