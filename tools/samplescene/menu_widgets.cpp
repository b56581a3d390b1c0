/*
 * Paints the menu's widgets and saves them as PNG files. Each widget is a stack of rounded boxes,
 * from a dark base to a smaller face on top, and the panel and buttons finish with a bright rim.
 * The corner curves of the panel, buttons and track end inside their slicing margins, so
 * stretching the middle leaves them undistorted: the button's end 10.5 pixels in, its margin is
 * 12. Saving stops at the first failure.
 */
#include "menu_widgets.h"

#include <algorithm>
#include <cmath>

#include "picture.h"

using namespace samplescene;

namespace {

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
        // A box minus a smaller one leaves a rim 2 pixels wide, 21 - 19, and keeps the face clear
        // of it.
        return std::max(Box(x, y, 24, 24, 21, 21, 10), -Box(x, y, 24, 24, 19, 19, 9));
      },
      Solid({0.85, 0.78, 0.50, 1}));
  return p;
}

enum class ButtonLook { kRest, kOver, kDown, kDisabled, kOn };

Picture Button(ButtonLook look) {
  // The resting look; each case below overrides only what differs from it, so kDown and kOn keep
  // this rim.
  Colour top{0.36, 0.50, 0.86, 1}, bottom{0.18, 0.26, 0.56, 1}, rim{0.90, 0.84, 0.58, 1};
  double shift = 0;
  switch (look) {
    case ButtonLook::kRest: break;
    case ButtonLook::kOver:
      top = {0.52, 0.68, 1.0, 1}, bottom = {0.28, 0.40, 0.76, 1}, rim = {1, 0.95, 0.70, 1};
      break;
    case ButtonLook::kDown:
      // The gradient is reversed, dark at the top, and the shift moves the face's top edge from y
      // = 2 to 17 - 13 = 4 while its bottom stays at 17 + 13 = 30.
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
        // Both boxes take the same shift, so the 1.5-pixel rim follows the face when pressed.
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
  // The radius equals the half-height of 4, which makes the ends full half-circles.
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

}  // namespace

bool WriteMenuWidgetImages(const std::string& folder) {
  return Panel().Save(folder + "/ui_panel.png") && Button(ButtonLook::kRest).Save(folder + "/ui_button.png") &&
         Button(ButtonLook::kOver).Save(folder + "/ui_button_over.png") &&
         Button(ButtonLook::kDown).Save(folder + "/ui_button_down.png") &&
         Button(ButtonLook::kDisabled).Save(folder + "/ui_button_disabled.png") &&
         Button(ButtonLook::kOn).Save(folder + "/ui_button_on.png") && Track().Save(folder + "/ui_track.png") &&
         Knob().Save(folder + "/ui_knob.png");
}
