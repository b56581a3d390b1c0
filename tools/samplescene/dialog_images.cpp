// The sample game's splash card shown at start (a lantern-lit title plate),
// and the panels of Escape's "Leave the game?" questions (the title's, and
// the taller one that also offers "Back to the title") with their button in
// the normal, pressed and hover states.
#include "dialog_images.h"

#include <cmath>
#include <filesystem>

#include "picture.h"

using namespace samplescene;

namespace {

Picture Splash() {
  Picture p(400, 300);
  p.Fill([](double, double) { return -1.0; },
         [](double x, double y) {
           const double glow = 1 - std::hypot((x - 200) / 260, (y - 150) / 200);
           return Mix({0.05, 0.05, 0.12, 1}, {0.45, 0.30, 0.15, 1}, glow);
         });
  // A plate with a bright rim and a lantern's flame in the middle.
  p.Fill([](double x, double y) { return std::fabs(Box(x, y, 200, 150, 150, 90, 16)) - 3; },
         Solid({0.95, 0.80, 0.45, 1}));
  p.Fill([](double x, double y) { return Circle(x, y, 200, 140, 48); },
         [](double x, double y) { return Colour{1, 0.85, 0.4, 0.6 * (1 - std::hypot(x - 200, y - 140) / 48)}; });
  p.Fill([](double x, double y) { return std::hypot((x - 200) / 14, (y - 140) / 26) - 1; },
         Solid({1, 0.95, 0.75, 1}));
  for (int i = 0; i < 5; ++i) {
    const double cx = 130 + i * 35;
    p.Fill([cx](double x, double y) { return Box(x, y, cx, 205, 12, 5, 3); }, Solid({0.95, 0.80, 0.45, 1}));
  }
  return p;
}

// An opaque panel of `width` x `height` with a gold rim.
Picture Panel(int width, int height) {
  Picture p(width, height);
  const double cx = width / 2.0, cy = height / 2.0;
  p.Fill([cx, cy](double x, double y) { return Box(x, y, cx, cy, cx - 2, cy - 2, 14); },
         [height](double, double y) {
           return Mix({0.22, 0.18, 0.30, 1}, {0.10, 0.08, 0.16, 1}, y / height);
         });
  p.Fill(
      [cx, cy](double x, double y) { return std::fabs(Box(x, y, cx, cy, cx - 6, cy - 6, 12)) - 2; },
      Solid({0.85, 0.70, 0.40, 1}));
  return p;
}

// A button face: 0 normal, 1 pressed, 2 hover.
Picture Button(int state) {
  Picture p(120, 44);
  const Colour top = state == 2 ? Colour{0.55, 0.45, 0.75, 1} : Colour{0.40, 0.32, 0.58, 1};
  const Colour bottom = state == 1 ? Colour{0.35, 0.28, 0.50, 1} : Colour{0.20, 0.15, 0.32, 1};
  p.Fill([](double x, double y) { return Box(x, y, 60, 22, 58, 20, 9); },
         [&](double, double y) { return state == 1 ? Mix(bottom, top, y / 44) : Mix(top, bottom, y / 44); });
  p.Fill([](double x, double y) { return std::fabs(Box(x, y, 60, 22, 57, 19, 8)) - 1.2; },
         Solid(state == 2 ? Colour{1, 0.9, 0.6, 1} : Colour{0.85, 0.70, 0.40, 1}));
  return p;
}

}  // namespace

bool WriteDialogImages(const std::string& folder) {
  const std::string dialog = folder + "/dialog";
  std::filesystem::create_directories(dialog);
  return Splash().Save(dialog + "/splash.png") && Panel(360, 180).Save(dialog + "/panel.png") &&
         Panel(360, 220).Save(dialog + "/leave_panel.png") &&
         Button(0).Save(dialog + "/button_normal.png") &&
         Button(1).Save(dialog + "/button_pressed.png") &&
         Button(2).Save(dialog + "/button_hover.png");
}
