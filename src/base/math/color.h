#pragma once

#include <cstdint>

// A packed 32-bit colour 0xAARRGGBB.
class TColor {
 public:
  TColor() = default;  // 0: transparent black
  explicit TColor(uint32_t argb) : mValue(argb) {}
  TColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
      : mValue(uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b) {}
  // From four floats r, g, b, a in memory: each times 255, truncated toward
  // zero. A channel outside 0..1 is held to 0..255 (a NaN gives 0).
  explicit TColor(const float* rgba);

  uint32_t Value() const { return mValue; }
  uint8_t GetAlpha() const { return static_cast<uint8_t>(mValue >> 24); }
  uint8_t GetRed() const { return static_cast<uint8_t>(mValue >> 16); }
  uint8_t GetGreen() const { return static_cast<uint8_t>(mValue >> 8); }
  uint8_t GetBlue() const { return static_cast<uint8_t>(mValue); }
  void SetAlpha(uint8_t a) { SetByte(24, a); }
  void SetRed(uint8_t r) { SetByte(16, r); }
  void SetGreen(uint8_t g) { SetByte(8, g); }
  void SetBlue(uint8_t b) { SetByte(0, b); }

  bool operator==(const TColor& o) const { return mValue == o.mValue; }
  bool operator!=(const TColor& o) const { return mValue != o.mValue; }

 private:
  void SetByte(int shift, uint8_t v) { mValue = (mValue & ~(0xFFu << shift)) | (uint32_t{v} << shift); }

  uint32_t mValue = 0;
};
