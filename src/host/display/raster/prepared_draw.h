#pragma once

// A draw set up for rasterising: what the vertex, clip and set-up stages of
// the primitive drawer make of one draw call, kept so that the rows can be
// drawn later, in bands, by any thread, without setting anything up again.
#include <cstdint>
#include <limits>
#include <vector>

#include "host/display/raster/primitive_drawer.h"
#include "host/display/raster/texture_sampler.h"

namespace host::display::raster {

namespace stages {

// How the stage combines, decided once per draw.
enum class CombineKind {
  kGeneral,
  kTexture,
  kModulate,
  kModulateColourTextureAlpha,
  kModulateColourFactorAlpha,
  kDiffuse
};

// How a run meets the target.
enum class BlendKind { kReplace, kNormal, kAdditive, kGeneral };

}  // namespace stages

// One triangle on the screen: its edge functions, attribute planes, pixel
// bounds and how its pixels are shaded, which the rows and the pixel stage
// read.
struct TriangleSetup {
  struct Plane {
    double dx = 0, dy = 0, c = 0;
    double At(double x, double y) const { return c + dx * x + dy * y; }
  };
  Plane z, rhw, u, v;
  Plane colour[8];
  TextureSampler sampler;
  // Without perspective: the texture coordinates' steps from one pixel to
  // the next along a row, in the sampler's fixed point.
  int64_t du = 0, dv = 0;
  bool perspective = false;
  bool gouraud = false;
  uint32_t flatDiffuse = 0, flatSpecular = 0;
  // Edge functions: E(X) = k + a X at row Y, with k = k0 + kY Y; a pixel is
  // inside when E >= bias for all three edges.
  int64_t a[3] = {}, k0[3] = {}, kY[3] = {}, bias[3] = {};
  int32_t xmin = 0, xmax = -1, ymin = 0, ymax = -1;
  stages::CombineKind combine = stages::CombineKind::kGeneral;
  stages::BlendKind blend = stages::BlendKind::kReplace;
};

// A sprite's rectangle drawn row by row as one piece: the pixels xs..xs+n-1
// of the rows ys..ye, texture coordinates (u0, v0) at the top-left pixel,
// du along a row and dvRow from one row to the next. Its two triangles stay
// with it for a row the simple path does not take.
struct RectangleSetup {
  TriangleSetup first, second;
  int32_t xs = 0, n = 0, ys = 0, ye = -1;
  int64_t u0 = 0, v0 = 0, du = 0, dvRow = 0;
};

// A line between two points on the screen.
struct LineSetup {
  ScreenVertex a, b;
};

// A draw's primitives on the screen, in the order they are drawn. Made by
// PrimitiveDrawer::Prepare; drawn by PrimitiveDrawer::Raster, band by band.
struct PreparedDraw {
  enum class Kind : uint8_t { kTriangle, kRectangle, kLine, kPoint };
  // A primitive, in the order of the draw: its kind, where it is in the
  // list of its kind, and the rows top..bottom it can touch.
  struct Item {
    Kind kind = Kind::kTriangle;
    uint32_t index = 0;
    int32_t top = 0, bottom = -1;
  };

  // Empties the lists, keeping their memory for the next draw.
  void Clear() {
    state = nullptr;
    top = std::numeric_limits<int32_t>::max();
    bottom = std::numeric_limits<int32_t>::min();
    area = 0;
    items.clear();
    triangles.clear();
    rectangles.clear();
    lines.clear();
    points.clear();
  }
  void Add(Kind kind, uint32_t index, int32_t first, int32_t last, uint64_t pixels) {
    items.push_back({kind, index, first, last});
    top = first < top ? first : top;
    bottom = last > bottom ? last : bottom;
    area += pixels;
  }
  bool Empty() const { return items.empty(); }

  // The draw's state (owned by the caller, alive while the draw is drawn),
  // and what the target's format asks of every pixel written.
  const DrawState* state = nullptr;
  bool targetWords = false;
  uint32_t forceAlpha = 0;
  // The rows any primitive can touch, and the pixels of their bounds (how
  // much drawing there is, roughly).
  int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
  uint64_t area = 0;
  std::vector<Item> items;
  std::vector<TriangleSetup> triangles;
  std::vector<RectangleSetup> rectangles;
  std::vector<LineSetup> lines;
  std::vector<ScreenVertex> points;  // on the pixel they were rounded to
};

}  // namespace host::display::raster
