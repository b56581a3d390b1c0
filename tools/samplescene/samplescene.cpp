// Draws the images of the sample game's scene into a folder: a dusk
// background, a lantern that is dark or lit (the two states of a sprite
// object), a strip of eight frames of a turning gem (an animation), a star
// (the sprite that glows under the mouse), and the menu's panel, buttons,
// slider track and knob.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
};

Colour Mix(const Colour& x, const Colour& y, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// An RGBA picture with straight alpha, painted with "over" blending.
class Picture {
 public:
  Picture(int width, int height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height) {}

  // Paints `colour` with coverage `cover` (0 to 1) over the pixel.
  void Blend(int x, int y, const Colour& colour, double cover) {
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || cover <= 0) return;
    Colour& d = mPixels[size_t(y) * mWidth + x];
    const double sa = colour.a * std::min(cover, 1.0);
    const double da = d.a * (1 - sa);
    const double a = sa + da;
    if (a <= 0) return;
    d = {(colour.r * sa + d.r * da) / a, (colour.g * sa + d.g * da) / a, (colour.b * sa + d.b * da) / a, a};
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
      for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = uint8_t(std::lround(std::clamp(v[k], 0.0, 1.0) * 255));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(mWidth);
    image.height = uint32_t(mHeight);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
      std::fprintf(stderr, "samplescene: %s: %s\n", path.c_str(), image.message);
      return false;
    }
    return true;
  }

 private:
  int mWidth;
  int mHeight;
  std::vector<Colour> mPixels;
};

double Circle(double x, double y, double cx, double cy, double r) { return std::hypot(x - cx, y - cy) - r; }

double Box(double x, double y, double cx, double cy, double hw, double hh, double round) {
  const double qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
  return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - round;
}

auto Solid(const Colour& c) {
  return [c](double, double) { return c; };
}

Picture Background() {
  Picture p(800, 600);
  const Colour top{0.10, 0.12, 0.30, 1}, bottom{0.55, 0.30, 0.45, 1};
  p.Fill([](double, double) { return -1.0; }, [&](double, double y) { return Mix(top, bottom, y / 460); });
  // The moon with a soft halo.
  p.Fill([](double x, double y) { return Circle(x, y, 620, 120, 110); },
         [](double x, double y) { return Colour{1, 0.95, 0.8, 0.25 * (1 - std::hypot(x - 620, y - 120) / 110)}; });
  p.Fill([](double x, double y) { return Circle(x, y, 620, 120, 46); }, Solid({0.98, 0.95, 0.85, 1}));
  // Stars.
  for (int i = 0; i < 40; ++i) {
    const double sx = std::fmod(i * i * 37.7 + i * 113.1, 800), sy = std::fmod(i * i * 19.3 + i * 53.7, 300);
    p.Fill([=](double x, double y) { return Circle(x, y, sx, sy, 1.2 + (i % 3) * 0.4); }, Solid({1, 1, 0.9, 0.8}));
  }
  // Hills and the ground.
  p.Fill([](double x, double y) { return 420 + 40 * std::sin(x / 130) - y; }, Solid({0.16, 0.22, 0.25, 1}));
  p.Fill([](double x, double y) { return 470 + 18 * std::sin(x / 70 + 1) - y; },
         [](double, double y) { return Mix({0.20, 0.30, 0.22, 1}, {0.08, 0.12, 0.10, 1}, (y - 450) / 150); });
  return p;
}

Picture Lantern(bool lit) {
  Picture p(96, 128);
  const Colour metal{0.22, 0.20, 0.24, 1};
  if (lit) {
    p.Fill([](double x, double y) { return Circle(x, y, 48, 70, 46); },
           [](double x, double y) { return Colour{1, 0.85, 0.4, 0.5 * (1 - std::hypot(x - 48, y - 70) / 46)}; });
  }
  // The ring it hangs from.
  p.Fill([](double x, double y) { return std::max(Circle(x, y, 48, 14, 10), -Circle(x, y, 48, 14, 6)); },
         Solid(metal));
  p.Fill([](double x, double y) { return Box(x, y, 48, 30, 26, 6, 3); }, Solid(metal));
  const Colour glass = lit ? Colour{1, 0.9, 0.45, 1} : Colour{0.25, 0.30, 0.38, 1};
  const Colour core = lit ? Colour{1, 1, 0.85, 1} : Colour{0.32, 0.38, 0.46, 1};
  p.Fill([](double x, double y) { return Box(x, y, 48, 70, 22, 34, 6); },
         [&](double x, double y) { return Mix(core, glass, std::hypot(x - 48, y - 72) / 30); });
  for (double bar : {34.0, 48.0, 62.0})
    p.Fill([bar](double x, double y) { return Box(x, y, bar, 70, 1.5, 34, 0); }, Solid(metal));
  p.Fill([](double x, double y) { return Box(x, y, 48, 110, 28, 6, 3); }, Solid(metal));
  return p;
}

// Frame `i` of 8 of a gem turning about its upright axis, side by side.
Picture GemStrip() {
  constexpr int kFrames = 8, kSide = 64;
  Picture p(kFrames * kSide, kSide);
  for (int i = 0; i < kFrames; ++i) {
    const double turn = std::cos(2 * kPi * i / kFrames);
    const double half = 4 + 22 * std::fabs(turn);
    const double cx = i * kSide + 32.0;
    const Colour face = turn >= 0 ? Colour{0.2, 0.85, 0.6, 1} : Colour{0.1, 0.55, 0.75, 1};
    p.Fill([=](double x, double y) { return (std::fabs(x - cx) / half + std::fabs(y - 32) / 28 - 1) * std::min(half, 28.0); },
           [=](double x, double y) { return Mix({0.9, 1, 0.95, 1}, face, std::hypot(x - cx + 6, y - 22) / 26); });
  }
  return p;
}

Picture Star() {
  Picture p(64, 64);
  p.Fill(
      [](double x, double y) {
        const double a = std::atan2(y - 32, x - 32), r = std::hypot(x - 32, y - 32);
        return r - (18 + 10 * std::cos(5 * a));
      },
      [](double x, double y) { return Mix({1, 1, 0.8, 1}, {1, 0.75, 0.2, 1}, std::hypot(x - 32, y - 32) / 28); });
  return p;
}

}  // namespace

// The menu's widgets, drawn to be nine-sliced: a panel (48 x 48, margins
// 16), a button in each of its looks (64 x 32, margins 12), a slider track
// (32 x 12, margins 6) and its knob (20 x 28).
Picture Panel() {
  Picture p(48, 48);
  p.Fill([](double x, double y) { return Box(x, y, 24, 24, 23.5, 23.5, 12); },
         Solid({0.05, 0.06, 0.12, 0.9}));
  p.Fill([](double x, double y) { return Box(x, y, 24, 24, 21, 21, 10); },
         [](double, double y) {
           return Mix({0.30, 0.36, 0.62, 0.95}, {0.16, 0.20, 0.40, 0.95}, y / 48);
         });
  p.Fill(
      [](double x, double y) {
        return std::max(Box(x, y, 24, 24, 21, 21, 10), -Box(x, y, 24, 24, 19, 19, 9));
      },
      Solid({0.85, 0.78, 0.50, 1}));
  return p;
}

enum class ButtonLook { kRest, kOver, kDown, kDisabled, kOn };

Picture Button(ButtonLook look) {
  Colour top{0.36, 0.50, 0.86, 1}, bottom{0.18, 0.26, 0.56, 1}, rim{0.90, 0.84, 0.58, 1};
  double shift = 0;
  switch (look) {
    case ButtonLook::kRest: break;
    case ButtonLook::kOver:
      top = {0.52, 0.68, 1.0, 1}, bottom = {0.28, 0.40, 0.76, 1}, rim = {1, 0.95, 0.70, 1};
      break;
    case ButtonLook::kDown:
      top = {0.14, 0.20, 0.44, 1}, bottom = {0.26, 0.36, 0.70, 1}, shift = 1;
      break;
    case ButtonLook::kDisabled:
      top = {0.42, 0.42, 0.46, 1}, bottom = {0.30, 0.30, 0.34, 1}, rim = {0.55, 0.55, 0.58, 1};
      break;
    case ButtonLook::kOn: top = {0.36, 0.78, 0.46, 1}, bottom = {0.16, 0.46, 0.24, 1}; break;
  }
  Picture p(64, 32);
  p.Fill([](double x, double y) { return Box(x, y, 32, 16, 31.5, 15.5, 10); },
         Solid({0.03, 0.04, 0.08, 0.9}));
  p.Fill([=](double x, double y) { return Box(x, y, 32, 16 + shift, 30, 14 - shift, 9); },
         [=](double, double y) { return Mix(top, bottom, y / 32); });
  p.Fill(
      [=](double x, double y) {
        return std::max(Box(x, y, 32, 16 + shift, 30, 14 - shift, 9),
                        -Box(x, y, 32, 16 + shift, 28.5, 12.5 - shift, 8));
      },
      Solid(rim));
  return p;
}

Picture Track() {
  Picture p(32, 12);
  p.Fill([](double x, double y) { return Box(x, y, 16, 6, 15.5, 5.5, 5); },
         Solid({0.05, 0.05, 0.1, 1}));
  p.Fill([](double x, double y) { return Box(x, y, 16, 6, 14, 4, 4); },
         Solid({0.30, 0.32, 0.42, 1}));
  return p;
}

Picture Knob() {
  Picture p(20, 28);
  p.Fill([](double x, double y) { return Box(x, y, 10, 14, 9.5, 13.5, 5); },
         Solid({0.1, 0.08, 0.02, 1}));
  p.Fill([](double x, double y) { return Box(x, y, 10, 14, 8, 12, 4); },
         [](double, double y) {
           return Mix({1, 0.9, 0.55, 1}, {0.85, 0.6, 0.2, 1}, y / 28);
         });
  return p;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: samplescene <images folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const bool ok = Background().Save(folder + "/background.png") &&
                  Lantern(false).Save(folder + "/lantern_dark.png") &&
                  Lantern(true).Save(folder + "/lantern_lit.png") &&
                  GemStrip().Save(folder + "/gem_strip.png") && Star().Save(folder + "/star.png") &&
                  Panel().Save(folder + "/ui_panel.png") &&
                  Button(ButtonLook::kRest).Save(folder + "/ui_button.png") &&
                  Button(ButtonLook::kOver).Save(folder + "/ui_button_over.png") &&
                  Button(ButtonLook::kDown).Save(folder + "/ui_button_down.png") &&
                  Button(ButtonLook::kDisabled).Save(folder + "/ui_button_disabled.png") &&
                  Button(ButtonLook::kOn).Save(folder + "/ui_button_on.png") &&
                  Track().Save(folder + "/ui_track.png") && Knob().Save(folder + "/ui_knob.png");
  return ok ? 0 : 1;
}
