#pragma once

// The painter of the sample's images: an RGBA picture filled with shapes
// given by signed distance functions, antialiased over one pixel, saved as
// PNG.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_output.h"

namespace samplescene {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
};

inline Colour Mix(const Colour& x, const Colour& y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
          x.a + (y.a - x.a) * t};
}

// An RGBA picture with straight alpha, painted with "over" blending.
class Picture {
 public:
  Picture(int width, int height)
      : mWidth(width), mHeight(height), mPixels(size_t(width) * height) {}

  // Paints `colour` with coverage `cover` (0 to 1) over the pixel.
  void Blend(int x, int y, const Colour& colour, double cover) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || cover <= 0) return;
    Colour& d = mPixels[size_t(y) * mWidth + x];
    const double sa = colour.a * std::min(cover, 1.0);
    const double da = d.a * (1 - sa);
    const double a = sa + da;
    if (a <= 0) return;
    d = {(colour.r * sa + d.r * da) / a, (colour.g * sa + d.g * da) / a,
         (colour.b * sa + d.b * da) / a, a};
  }

  // Fills the shape whose signed distance (negative inside) `distance`
  // answers, antialiased over one pixel, with `paint` choosing the colour.
  template <typename Distance, typename Paint>
  void Fill(Distance distance, Paint paint) {
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        Blend(x, y, paint(px, py), 0.5 - distance(px, py));
      }
  }

  bool Save(const std::string& path) const {
    std::vector<uint8_t> rgba(mPixels.size() * 4);
    for (size_t i = 0; i < mPixels.size(); ++i) {
      const Colour& c = mPixels[i];
      const double v[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k)
        rgba[i * 4 + k] = uint8_t(std::lround(std::clamp(v[k], 0.0, 1.0) * 255));
    }
    return tool_output::WritePngWhole(path, rgba.data(), uint32_t(mWidth), uint32_t(mHeight));
  }

 private:
  int mWidth;
  int mHeight;
  std::vector<Colour> mPixels;
};

inline double Circle(double x, double y, double cx, double cy, double r) {
  return std::hypot(x - cx, y - cy) - r;
}

inline double Box(double x, double y, double cx, double cy, double hw, double hh, double round) {
  const double qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - round;
}

inline auto Solid(const Colour& c) {
  return [c](double, double) { return c; };
}

}  // namespace samplescene
