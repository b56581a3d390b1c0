// The hidden-object room of the sample game: a study at night (a panelled
// wall, a window with the moon, a bookshelf, a table, a rug on a wooden
// floor) and twelve small objects to hide in it. Every object is opaque at
// its centre, so a click there always lands on it.
#include "hog_room.h"

#include <cmath>
#include <filesystem>
#include <functional>

#include "picture.h"

using namespace samplescene;

namespace {

// The shapes in Objects() are given in plain pixels around a centre of 32, 32, so a change here
// alone crops or pads the drawings instead of scaling them.
constexpr int kObjectSide = 64;
const Colour kInk{0.12, 0.08, 0.06, 1};

// Paints from back to front: each Fill blends over what is already there, so the order of the
// steps decides what hides what. The first Fill answers a constant distance of -1, which means
// full coverage everywhere, and its opaque colour leaves the whole picture opaque under the later,
// partly transparent layers. The coordinates are fixed for 800 x 600.
Picture Room() {
  Picture p(800, 600);
  // The wall, darker towards the corners, with panels.
  p.Fill([](double, double) { return -1.0; },
         [](double x, double y) {
           // Shade is 1 at (400, 200) and falls with distance: at the bottom left corner
           // hypot(0.8, 1) is about 1.28, so shade is about 0.55.
           const double shade = 1 - 0.35 * std::hypot((x - 400) / 500, (y - 200) / 400);
           return Mix({0.20, 0.14, 0.12, 1}, {0.46, 0.33, 0.24, 1}, shade);
         });
  for (int i = 0; i < 5; ++i) {
    const double cx = 80 + i * 160;
    p.Fill([cx](double x, double y) { return -Box(x, y, cx, 250, 66, 120, 6) - 3; },
           Solid({0.16, 0.11, 0.09, 0.0}));
    p.Fill([cx](double x, double y) { return std::fabs(Box(x, y, cx, 250, 66, 120, 6)) - 2; },
           Solid({0.30, 0.21, 0.15, 0.8}));
  }
  // The wooden floor, plank by plank.
  p.Fill([](double, double y) { return 400 - y; },
         [](double x, double y) {
           // Each 40-pixel row is shifted by 57 against the one above, so the joints do not line
           // up: row 0 has them at x = 0, 120, 240, row 1 at x = 63, 183, 303. Fill calls this
           // paint for pixels above the floor too, where the coverage drops the result.
           const double plank = std::fmod(x + std::floor((y - 400) / 40) * 57, 120);
           const double grain = 0.04 * std::sin(x / 7 + y / 3);
           const Colour wood =
               Mix({0.36, 0.22, 0.12, 1}, {0.52, 0.34, 0.18, 1}, (y - 400) / 200 + grain);
           // Seams are the wood itself taken 70 percent towards dark brown, so they keep a trace
           // of the gradient and grain.
           return plank < 2 || std::fmod(y - 400, 40) < 1.5 ? Mix(wood, {0.15, 0.09, 0.05, 1}, 0.7)
                                                            : wood;
         });
  // The skirting board.
  p.Fill([](double x, double y) { return Box(x, y, 400, 396, 420, 8, 0); },
         Solid({0.22, 0.14, 0.09, 1}));
  // The window: night sky, the moon, the frame and its bars.
  p.Fill([](double x, double y) { return Box(x, y, 650, 170, 90, 110, 4); },
         [](double, double y) {
           // The window reaches from y = 170 - 110 = 60 to 280, so the fraction runs from 0 to 1
           // over its height.
           return Mix({0.05, 0.07, 0.20, 1}, {0.20, 0.22, 0.42, 1}, (y - 60) / 220);
         });
  p.Fill([](double x, double y) { return Circle(x, y, 690, 110, 22); },
         Solid({0.97, 0.94, 0.82, 1}));
  // Painted after the sky so that the inner half of this 12-pixel band covers the sky's edge.
  p.Fill([](double x, double y) { return std::fabs(Box(x, y, 650, 170, 90, 110, 4)) - 6; },
         Solid({0.28, 0.18, 0.11, 1}));
  p.Fill(
      [](double x, double y) {
        // The smaller of two distances describes the union of the shapes, so one Fill lays down
        // both bars.
        return std::min(Box(x, y, 650, 170, 4, 110, 0), Box(x, y, 650, 170, 90, 4, 0));
      },
      Solid({0.28, 0.18, 0.11, 1}));
  // The bookshelf on the left with its rows of books.
  p.Fill([](double x, double y) { return Box(x, y, 120, 230, 90, 150, 3); },
         Solid({0.30, 0.19, 0.10, 1}));
  for (int shelf = 0; shelf < 3; ++shelf) {
    // The boards are centred at top + 80 and reach 4 pixels up and down, so the books stand at top
    // + 76: y = 176, 271 and 366.
    const double top = 100 + shelf * 95;
    p.Fill([top](double x, double y) { return Box(x, y, 120, top + 80, 84, 4, 0); },
           Solid({0.20, 0.12, 0.06, 1}));
    for (int book = 0; book < 9; ++book) {
      // Books are 14 wide and 17 apart, which leaves gaps of 3. Heights run from 46 to 67, below
      // the 87 clear pixels between two boards: book 1 on shelf 2 gets 46 + 29 % 22 = 53.
      const double bx = 44 + book * 17 + (shelf * 5) % 7,
                   height = 46 + (book * 7 + shelf * 11) % 22;
      // As 5 and 9 share no factor, the nine books of a shelf take nine different mixes; shelf 0
      // goes 0, 5, 1, 6, 2 and so on, in eighths.
      const Colour colour =
          Mix({0.45, 0.12, 0.10, 1}, {0.15, 0.30, 0.40, 1}, ((book * 5 + shelf * 3) % 9) / 8.0);
      // Centred half a height above the board, so the bottom edge stays on it whatever the height.
      p.Fill([=](double x,
                 double y) { return Box(x, y, bx, top + 76 - height / 2, 7, height / 2, 1); },
             Solid(colour));
    }
  }
  // The table, its top and legs, and the rug.
  p.Fill([](double x, double y) { return Box(x, y, 420, 480, 200, 60, 40); },
         [](double x, double y) {
           // Distance is measured in rug half-sizes, which makes the rings elliptical, and the
           // fraction left after multiplying by 6 picks the colour: at (520, 480) it is 3.0, so 0
           // and the redder mix; at (540, 480) it is 3.6, so the lighter one.
           const double ring = std::fmod(std::hypot((x - 420) / 200, (y - 480) / 60) * 6, 1);
           return Mix({0.45, 0.12, 0.14, 1}, {0.62, 0.42, 0.20, 1}, ring < 0.5 ? 0.2 : 0.8);
         });
  // The legs start at y = 330 and come before the top, which ends at y = 334 and so hides their
  // upper ends.
  for (double leg : {300.0, 540.0})
    p.Fill([leg](double x, double y) { return Box(x, y, leg, 370, 7, 40, 2); },
           Solid({0.26, 0.15, 0.08, 1}));
  p.Fill([](double x, double y) { return Box(x, y, 420, 326, 150, 8, 3); },
         Solid({0.40, 0.25, 0.13, 1}));
  // The band at the bottom where the list of names is shown.
  p.Fill([](double, double y) { return 532 - y; },
         [](double, double y) {
           // 68 is the band's height, 600 - 532. The alpha stays below 1, so the floor and the
           // rug's lower edge, which reaches y = 540, show through faintly.
           return Mix({0.10, 0.07, 0.05, 0.92}, {0.05, 0.03, 0.02, 0.96}, (y - 532) / 68);
         });
  p.Fill([](double x, double y) { return Box(x, y, 400, 533, 400, 1.5, 0); },
         Solid({0.75, 0.60, 0.35, 1}));
  return p;
}

using Shape = std::function<double(double, double)>;
using Paint = std::function<Colour(double, double)>;

// An object: its shapes filled in order, each with a dark outline first.
Picture Object(std::initializer_list<std::pair<Shape, Paint>> parts) {
  Picture p(kObjectSide, kObjectSide);
  // All outlines go down before the first part, each shape grown by 1.5 pixels, so ink shows
  // around the joined silhouette and not as a line where parts overlap. The whole grown shape is
  // inked, so the bottle's body, with alpha 0.95 at its lightest, still ends up opaque.
  for (const auto& part : parts)
    p.Fill([&part](double x, double y) { return part.first(x, y) - 1.5; }, Solid(kInk));
  // Later parts cover earlier ones, so the lists in Objects() run from back to front.
  for (const auto& [shape, paint] : parts) p.Fill(shape, paint);
  return p;
}

// A radial gradient: `light` at (cx, cy) and plain `dark` from `radius` outwards, since Mix clamps
// its fraction. The values are captured by copy because the paint runs after this function has
// returned.
Paint Shaded(const Colour& light, const Colour& dark, double cx, double cy, double radius) {
  return [=](double x, double y) { return Mix(light, dark, std::hypot(x - cx, y - cy) / radius); };
}

struct NamedObject {
  // Becomes the image's file name, so renaming an object renames its file.
  const char* name;
  Picture picture;
};

// In the shapes below std::min joins, std::max(a, -b) cuts b out of a, and std::max(a, b) keeps
// what both share. An ellipse is given as hypot(dx / a, dy / b) - 1 times its smaller half-axis,
// which is only roughly a distance: the 1.5-pixel outline is right across the thin side but wider
// at the long ends, about 3.4 pixels at the tips of the apple's 9 by 4 leaf.
std::vector<NamedObject> Objects() {
  std::vector<NamedObject> objects;
  objects.push_back(
      {"apple",
       Object({{[](double x, double y) { return Box(x, y, 34, 12, 2, 7, 1); },
                Solid({0.35, 0.22, 0.1, 1})},
               {[](double x, double y) { return Circle(x, y, 32, 36, 20); },
                Shaded({1, 0.45, 0.4, 1}, {0.6, 0.05, 0.05, 1}, 26, 30, 26)},
               {[](double x, double y) { return (std::hypot((x - 43) / 9, (y - 13) / 4) - 1) * 4; },
                Solid({0.3, 0.65, 0.2, 1})}})});
  objects.push_back(
      {"cup", Object({{[](double x, double y) {
                         // The handle is a full ring; the body, painted next, covers its left part
                         // up to x = 44.
                         return std::max(Circle(x, y, 46, 32, 11), -Circle(x, y, 46, 32, 6));
                       },
                       Solid({0.85, 0.85, 0.9, 1})},
                      {[](double x, double y) { return Box(x, y, 28, 34, 16, 18, 5); },
                       Shaded({1, 1, 1, 1}, {0.55, 0.6, 0.75, 1}, 22, 26, 30)},
                      {[](double x, double y) { return Box(x, y, 28, 24, 12, 2, 1); },
                       Solid({0.3, 0.5, 0.8, 1})}})});
  objects.push_back(
      {"key", Object({{[](double x, double y) {
                         // The outline grows inwards as well and narrows the hole from radius 5 to
                         // 3.5, where the picture stays clear.
                         return std::max(Circle(x, y, 18, 32, 12), -Circle(x, y, 18, 32, 5));
                       },
                       Solid({0.95, 0.78, 0.25, 1})},
                      {[](double x, double y) { return Box(x, y, 42, 32, 14, 3.5, 1); },
                       Solid({0.95, 0.78, 0.25, 1})},
                      {[](double x, double y) {
                         // Both teeth start at y = 34, inside the shaft that ends at y = 35.5, so
                         // no gap shows.
                         return std::min(Box(x, y, 50, 39, 2.5, 5, 0),
                                         Box(x, y, 42, 38, 2.5, 4, 0));
                       },
                       Solid({0.85, 0.66, 0.18, 1})}})});
  objects.push_back(
      {"candle",
       Object({{[](double x, double y) { return Box(x, y, 32, 42, 9, 18, 2); },
                Shaded({1, 0.98, 0.9, 1}, {0.8, 0.75, 0.6, 1}, 28, 30, 26)},
               {[](double x, double y) { return (std::hypot((x - 32) / 5, (y - 15) / 9) - 1) * 5; },
                Shaded({1, 1, 0.7, 1}, {1, 0.55, 0.1, 1}, 32, 18, 9)},
               {[](double x, double y) { return Box(x, y, 32, 60, 16, 2, 1); },
                Solid({0.6, 0.5, 0.2, 1})}})});
  objects.push_back(
      {"book", Object({{[](double x, double y) { return Box(x, y, 32, 32, 20, 24, 2); },
                        Solid({0.2, 0.35, 0.6, 1})},
                       {[](double x, double y) { return Box(x, y, 15, 32, 3, 24, 1); },
                        Solid({0.1, 0.2, 0.4, 1})},
                       {[](double x, double y) { return Box(x, y, 34, 24, 10, 4, 1); },
                        Solid({0.9, 0.8, 0.4, 1})}})});
  objects.push_back({"clock", Object({{[](double x, double y) { return Circle(x, y, 32, 32, 24); },
                                       Solid({0.55, 0.35, 0.15, 1})},
                                      {[](double x, double y) { return Circle(x, y, 32, 32, 19); },
                                       Solid({0.98, 0.95, 0.85, 1})},
                                      {[](double x, double y) {
                                         return std::min(Box(x, y, 32, 25, 1.5, 8, 0),
                                                         Box(x, y, 38, 32, 7, 1.5, 0));
                                       },
                                       Solid({0.1, 0.1, 0.1, 1})}})});
  objects.push_back(
      {"bottle", Object({{[](double x, double y) { return Box(x, y, 32, 40, 12, 20, 5); },
                          Shaded({0.5, 0.9, 0.6, 0.95}, {0.1, 0.4, 0.2, 1}, 28, 34, 24)},
                         {[](double x, double y) { return Box(x, y, 32, 14, 4.5, 10, 1); },
                          Solid({0.15, 0.45, 0.25, 1})},
                         {[](double x, double y) { return Box(x, y, 32, 5, 5, 3, 1); },
                          Solid({0.6, 0.4, 0.2, 1})}})});
  objects.push_back(
      {"hat", Object({{[](double x, double y) {
                         return (std::hypot((x - 32) / 28, (y - 48) / 7) - 1) * 7;
                       },
                       Solid({0.55, 0.40, 0.22, 1})},
                      {[](double x, double y) { return Box(x, y, 32, 32, 15, 16, 3); },
                       Shaded({0.72, 0.55, 0.32, 1}, {0.45, 0.32, 0.18, 1}, 26, 22, 28)},
                      {[](double x, double y) { return Box(x, y, 32, 42, 15, 3, 0); },
                       Solid({0.7, 0.2, 0.2, 1})}})});
  objects.push_back(
      {"ball", Object({{[](double x, double y) { return Circle(x, y, 32, 32, 22); },
                        [](double x, double y) {
                          // Adding 64, four whole periods, keeps the sum positive over the
                          // picture. Without it fabs would mirror the stripes at the diagonal: x -
                          // y = -4 and 4 would both be yellow, whereas now 60 gives 12, blue, and
                          // 68 gives 4, yellow.
                          const bool stripe = std::fmod(std::fabs(x - y + 64), 16) < 8;
                          return stripe ? Colour{0.95, 0.85, 0.2, 1} : Colour{0.2, 0.5, 0.9, 1};
                        }}})});
  // The cap is a disc cut off below y = 34 and the stem starts at y = 33, so they overlap by a
  // pixel.
  objects.push_back(
      {"mushroom",
       Object({{[](double x, double y) { return Box(x, y, 32, 46, 7, 13, 3); },
                Solid({0.95, 0.92, 0.85, 1})},
               {[](double x, double y) { return std::max(Circle(x, y, 32, 36, 24), y - 34); },
                Shaded({1, 0.3, 0.25, 1}, {0.6, 0.05, 0.05, 1}, 28, 22, 26)},
               {[](double x, double y) {
                  return std::min({Circle(x, y, 24, 24, 3.5), Circle(x, y, 38, 20, 3),
                                   Circle(x, y, 44, 29, 2.5)});
                },
                Solid({1, 1, 1, 1})}})});
  objects.push_back({"bell", Object({{[](double x, double y) {
                                        // Joined into one shape so that a single gradient runs
                                        // over dome and skirt.
                                        return std::min(Circle(x, y, 32, 26, 16),
                                                        Box(x, y, 32, 38, 20, 8, 3));
                                      },
                                      Shaded({1, 0.9, 0.45, 1}, {0.7, 0.5, 0.1, 1}, 27, 22, 28)},
                                     {[](double x, double y) { return Circle(x, y, 32, 50, 5); },
                                      Solid({0.6, 0.42, 0.1, 1})}})});
  objects.push_back(
      {"feather", Object({{[](double x, double y) {
                             // The offset from the centre turned by 45 degrees (0.7071 is the sine
                             // and cosine): u runs along the feather, v across it.
                             const double u = (x - 32) * 0.7071 + (y - 32) * 0.7071;
                             const double v = -(x - 32) * 0.7071 + (y - 32) * 0.7071;
                             return (std::hypot(u / 26, v / 9) - 1) * 9;
                           },
                           Shaded({0.95, 0.95, 1, 1}, {0.55, 0.6, 0.8, 1}, 32, 32, 30)},
                          {[](double x, double y) {
                             const double v = -(x - 32) * 0.7071 + (y - 32) * 0.7071;
                             return std::max(std::fabs(v) - 1, std::hypot(x - 32, y - 32) - 27);
                           },
                           Solid({0.4, 0.35, 0.3, 1})}})});
  return objects;
}

}  // namespace

// Stops at the first image that fails; those already saved are left in place.
bool WriteHogRoomImages(const std::string& folder) {
  if (!Room().Save(folder + "/hog_room.png")) return false;
  std::error_code error;
  // This overload does not throw on a filesystem error, so the saves below are tried either way.
  std::filesystem::create_directories(folder + "/hog", error);
  for (const NamedObject& object : Objects())
    if (!object.picture.Save(folder + "/hog/" + object.name + ".png")) return false;
  return true;
}
