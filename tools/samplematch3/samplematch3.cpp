// Draws the images of the sample game's match-three board into a folder:
// five piece kinds (ruby, sapphire, emerald, topaz, amethyst), the strip of
// tile-back frames (a cell with 0, 1 or 2 marks, then the fifteen border
// pieces for the present neighbours) and the lock overlay.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_command_line.h"
#include "samplescene/picture.h"

using namespace samplescene;

namespace {

// The board's cells are this many pixels a side.
constexpr int kCell = 52;

// A regular polygon of `sides` corners around (cx, cy), turned by `turn`.
double Polygon(double x, double y, double cx, double cy, double r, int sides, double turn) {
  const double a = std::atan2(y - cy, x - cx) - turn;
  const double sector = 2 * kPi / sides;
  const double local = std::fmod(std::fmod(a, sector) + sector, sector) - sector / 2;
  return std::hypot(x - cx, y - cy) * std::cos(local) - r * std::cos(sector / 2);
}

// A piece: a shape with a light top-left and a dark rim.
template <typename Shape>
Picture Piece(Shape shape, const Colour& light, const Colour& dark) {
  Picture p(kCell, kCell);
  const double c = kCell / 2.0;
  p.Fill([&](double x, double y) { return shape(x, y) - 1.5; }, Solid({0.05, 0.05, 0.08, 0.85}));
  p.Fill(shape, [&](double x, double y) {
    return Mix(light, dark, std::hypot(x - c + 7, y - c + 7) / 26);
  });
  p.Fill([&](double x, double y) { return Circle(x, y, c - 7, c - 8, 4); }, Solid({1, 1, 1, 0.55}));
  return p;
}

// The strip of tile backs: frames 0 to 2 a cell with that many marks,
// frames 3 to 17 the border pieces, each with a rim on the sides where the
// board is (up, right, down, left).
Picture TilebackStrip() {
  static constexpr std::array<std::array<bool, 4>, 15> kBorders{{
      {true, true, true, true},     // 3
      {true, true, false, true},    // 4
      {true, true, true, false},    // 5
      {false, true, true, true},    // 6
      {true, false, true, true},    // 7
      {true, false, true, false},   // 8
      {false, true, false, true},   // 9
      {true, true, false, false},   // 10
      {false, true, true, false},   // 11
      {false, false, true, true},   // 12
      {true, false, false, true},   // 13
      {true, false, false, false},  // 14
      {false, true, false, false},  // 15
      {false, false, true, false},  // 16
      {false, false, false, true},  // 17
  }};
  constexpr int kFrames = 18;
  Picture p(kFrames * kCell, kCell);
  const Colour tile{0.20, 0.24, 0.36, 0.92}, tileEdge{0.12, 0.15, 0.24, 0.95},
      mark{0.85, 0.55, 0.25, 0.9};
  const Colour rim{0.55, 0.48, 0.30, 1};
  for (int i = 0; i < kFrames; ++i) {
    const double cx = i * kCell + kCell / 2.0, cy = kCell / 2.0;
    if (i < 3) {
      p.Fill(
          [=](double x, double y) {
            return Box(x, y, cx, cy, kCell / 2.0 - 1, kCell / 2.0 - 1, 5);
          },
          [=](double x, double y) { return Mix(tile, tileEdge, std::hypot(x - cx, y - cy) / 36); });
      // Each mark is a frame inside the cell.
      for (int m = 0; m < i; ++m) {
        const double half = kCell / 2.0 - 4 - m * 6;
        p.Fill(
            [=](double x, double y) {
              return std::max(Box(x, y, cx, cy, half, half, 4),
                              -Box(x, y, cx, cy, half - 3, half - 3, 3));
            },
            Solid(mark));
      }
      continue;
    }
    const auto& sides = kBorders[size_t(i - 3)];
    const double left = i * kCell, top = 0, right = left + kCell, bottom = kCell;
    const double thick = 7;
    // The rim hugs the sides that face the board.
    if (sides[0])
      p.Fill([=](double x,
                 double y) { return Box(x, y, cx, top + thick / 2, kCell / 2.0, thick / 2, 2); },
             Solid(rim));
    if (sides[1])
      p.Fill([=](double x,
                 double y) { return Box(x, y, right - thick / 2, cy, thick / 2, kCell / 2.0, 2); },
             Solid(rim));
    if (sides[2])
      p.Fill([=](double x,
                 double y) { return Box(x, y, cx, bottom - thick / 2, kCell / 2.0, thick / 2, 2); },
             Solid(rim));
    if (sides[3])
      p.Fill([=](double x,
                 double y) { return Box(x, y, left + thick / 2, cy, thick / 2, kCell / 2.0, 2); },
             Solid(rim));
  }
  return p;
}

// A padlock on the cell's left half, so that a mirrored second lock shows
// beside it.
Picture Lock() {
  Picture p(kCell, kCell);
  const Colour metal{0.75, 0.75, 0.80, 0.95}, dark{0.30, 0.30, 0.36, 0.95};
  p.Fill([](double x, double y) { return Box(x, y, 26, 26, 24, 24, 6); },
         [](double, double) {
           return Colour{0.1, 0.1, 0.15, 0.25};
         });
  p.Fill([](double x,
            double y) { return std::max(Circle(x, y, 15, 20, 8), -Circle(x, y, 15, 20, 4.5)); },
         Solid(dark));
  p.Fill([](double x, double y) { return Box(x, y, 15, 31, 11, 9, 3); },
         [&](double x, double y) { return Mix(metal, dark, std::hypot(x - 10, y - 26) / 18); });
  p.Fill([](double x, double y) { return Circle(x, y, 15, 30, 2.5); }, Solid({0.1, 0.1, 0.1, 1}));
  return p;
}

}  // namespace

const tool_command_line::ToolDescription kTool{"samplematch3", "<images folder>",
    "Draws the images of the sample game's match-three board into an existing folder.\n", 1, 1};

int main(int argc, char** argv) {
  if (const auto status = tool_command_line::Check(kTool, argc, argv)) return *status;
  const std::string folder = argv[1];
  const double c = kCell / 2.0;
  const Picture pieces[] = {
      Piece([c](double x, double y) { return Circle(x, y, c, c, 19); }, {1, 0.55, 0.55, 1},
            {0.75, 0.05, 0.12, 1}),
      Piece([c](double x, double y) { return Polygon(x, y, c, c, 21, 4, 0); }, {0.6, 0.75, 1, 1},
            {0.08, 0.2, 0.75, 1}),
      Piece([c](double x, double y) { return Box(x, y, c, c, 17, 17, 5); }, {0.6, 1, 0.7, 1},
            {0.05, 0.55, 0.2, 1}),
      Piece([c](double x, double y) { return Polygon(x, y, c, c + 3, 21, 3, -kPi / 2); },
            {1, 0.95, 0.6, 1}, {0.85, 0.6, 0.05, 1}),
      Piece([c](double x, double y) { return Polygon(x, y, c, c, 20, 6, 0); }, {0.9, 0.7, 1, 1},
            {0.45, 0.12, 0.65, 1}),
  };
  const char* const names[] = {"ruby", "sapphire", "emerald", "topaz", "amethyst"};
  bool ok = true;
  for (size_t i = 0; i < std::size(names); ++i)
    ok = pieces[i].Save(folder + "/" + names[i] + ".png") && ok;
  ok = TilebackStrip().Save(folder + "/tileback_strip.png") && ok;
  ok = Lock().Save(folder + "/lock.png") && ok;
  return ok ? 0 : 1;
}
