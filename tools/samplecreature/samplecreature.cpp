// Draws the images of the creature that walks the sample garden's paths:
// a beetle seen from above, looking along +x (the way it walks at rotation
// 0), and the stepping stone that marks each place it can be sent to.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_command_line.h"
#include "samplescene/picture.h"

using namespace samplescene;

namespace {

// An ellipse's approximate signed distance.
double Ellipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double k = std::hypot((x - cx) / rx, (y - cy) / ry);
  return (k - 1) * std::min(rx, ry);
}

// A line segment `width` wide.
double Segment(double x, double y, double ax, double ay, double bx, double by, double width) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (ax + dx * t), y - (ay + dy * t)) - width / 2;
}

Picture Beetle() {
  Picture p(48, 36);
  const Colour dark{0.08, 0.06, 0.06, 1};
  // Legs, three a side, and the feelers ahead of the head.
  for (double lx : {16.0, 23.0, 30.0}) {
    p.Fill([lx](double x, double y) { return Segment(x, y, lx, 18, lx - 3, 3, 1.6); }, Solid(dark));
    p.Fill([lx](double x, double y) { return Segment(x, y, lx, 18, lx - 3, 33, 1.6); },
           Solid(dark));
  }
  p.Fill([](double x, double y) { return Segment(x, y, 40, 15, 46, 9, 1.2); }, Solid(dark));
  p.Fill([](double x, double y) { return Segment(x, y, 40, 21, 46, 27, 1.2); }, Solid(dark));
  // Head, then the shell with a light from the upper left, its parting and spots.
  p.Fill([](double x, double y) { return Circle(x, y, 37, 18, 6.5); }, Solid(dark));
  p.Fill([](double x, double y) { return Ellipse(x, y, 22, 18, 14, 11.5); },
         [](double x, double y) {
           const double shade = std::clamp(std::hypot(x - 16, y - 12) / 22, 0.0, 1.0);
           return Colour{0.95 - 0.35 * shade, 0.22 - 0.12 * shade, 0.12 - 0.06 * shade, 1};
         });
  p.Fill([](double x, double y) { return Segment(x, y, 9, 18, 34, 18, 1.2); }, Solid(dark));
  for (const auto& spot :
       {std::pair{16.0, 12.0}, std::pair{16.0, 24.0}, std::pair{26.0, 11.5}, std::pair{26.0, 24.5}})
    p.Fill([spot](double x, double y) { return Circle(x, y, spot.first, spot.second, 2.6); },
           Solid(dark));
  // Two white eyes.
  p.Fill([](double x, double y) { return Circle(x, y, 40, 15.5, 1.3); }, Solid({1, 1, 1, 1}));
  p.Fill([](double x, double y) { return Circle(x, y, 40, 20.5, 1.3); }, Solid({1, 1, 1, 1}));
  return p;
}

Picture Stone() {
  Picture p(30, 22);
  p.Fill([](double x, double y) { return Ellipse(x, y, 15, 12, 13, 8.5); },
         Solid({0.05, 0.05, 0.08, 0.45}));
  p.Fill([](double x, double y) { return Ellipse(x, y, 15, 10, 13, 8.5); },
         [](double x, double y) {
           const double shade = std::clamp(std::hypot(x - 11, y - 6) / 16, 0.0, 1.0);
           return Colour{0.78 - 0.3 * shade, 0.76 - 0.3 * shade, 0.70 - 0.28 * shade, 1};
         });
  return p;
}

}  // namespace

const tool_command_line::ToolDescription kTool{"samplecreature", "<images folder>",
    "Draws the sample garden's beetle and stepping stones (creature.png, stone.png)\ninto an existing folder.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  const std::string folder = argv[1];
  return Beetle().Save(folder + "/creature.png") && Stone().Save(folder + "/stone.png") ? 0 : 1;
}
