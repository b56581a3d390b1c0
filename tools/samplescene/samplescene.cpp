// Draws the images of the sample game's scene into a folder: a dusk
// background, a lantern that is dark or lit (the two states of a sprite
// object), a strip of eight frames of a turning gem (an animation) and a
// star (the sprite that glows under the mouse); the hidden-object room
// with its twelve objects (hog_room.cpp); the menu's panel, buttons,
// slider track and knob (menu_widgets.cpp); and the splash card's and the
// questions' images (dialog_images.cpp).
#include <cmath>
#include <cstdio>
#include <string>

#include "tool_command_line.h"
#include "dialog_images.h"
#include "gauge_images.h"
#include "hog_room.h"
#include "menu_widgets.h"
#include "picture.h"

using namespace samplescene;

namespace {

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

const tool_command_line::ToolDescription kTool{"samplescene", "<images folder>",
    "Draws the images of the sample game's scenes, menus and dialogs into an existing folder.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  const std::string folder = argv[1];
  const bool ok = Background().Save(folder + "/background.png") && Lantern(false).Save(folder + "/lantern_dark.png") &&
                  Lantern(true).Save(folder + "/lantern_lit.png") && GemStrip().Save(folder + "/gem_strip.png") &&
                  Star().Save(folder + "/star.png") && WriteHogRoomImages(folder) &&
                  WriteMenuWidgetImages(folder) && WriteDialogImages(folder) &&
                  WriteGaugeImages(folder);
  return ok ? 0 : 1;
}
