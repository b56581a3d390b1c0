#pragma once

#include <string>

// Conversions between RGB and the HSL and HSV models; all components, hue
// included (1 = a full turn), are in 0 to 1.
struct TColorRGBA {
  float r = 0, g = 0, b = 0, a = 0;
};
struct TColorTriple {
  float x = 0, y = 0, z = 0;
};

TColorRGBA RGBFromHSL(float h, float s, float l, float a);
TColorRGBA RGBFromHSV(float h, float s, float v, float a);
TColorTriple HSLFromRGB(const TColorRGBA& c);
TColorTriple HSVFromRGB(const TColorRGBA& c);
// Six upper-case hexadecimal digits; each value is truncated and limited to 255
// (negative and non-finite values count as 255).
std::string RGBToHex(double r, double g, double b);
