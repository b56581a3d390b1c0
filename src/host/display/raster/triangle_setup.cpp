// Triangle set-up: corners snapped to the sub-pixel grid, edge functions with
// the fill convention, attribute planes, and the rows handed to the pixel
// stage (split across the workers for large triangles).
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/primitive_stages.h"
#include "host/display/raster/row_workers.h"
#include "host/display/surface.h"

namespace host::display::raster {

using namespace stages;

namespace {

PrimitiveDrawer::TriangleSetup::Plane MakePlane(const double* x, const double* y, const double* f, double det) {
  PrimitiveDrawer::TriangleSetup::Plane p;
  const double f10 = f[1] - f[0], f20 = f[2] - f[0];
  const double x10 = x[1] - x[0], x20 = x[2] - x[0], y10 = y[1] - y[0], y20 = y[2] - y[0];
  p.dx = (f10 * y20 - f20 * y10) / det;
  p.dy = (f20 * x10 - f10 * x20) / det;
  p.c = f[0] - p.dx * x[0] - p.dy * y[0];
  if (!Finite(p.dx) || !Finite(p.dy) || !Finite(p.c)) p = {0, 0, Finite(f[0]) ? f[0] : 0};
  return p;
}

}  // namespace

namespace stages {

BlendKind ClassifyBlend(const DrawState& s) {
  if (!s.blend || (s.srcBlend == Blend::ONE && s.dstBlend == Blend::ZERO)) return BlendKind::kReplace;
  if (s.srcBlend == Blend::SRCALPHA && s.dstBlend == Blend::INVSRCALPHA) return BlendKind::kNormal;
  if (s.srcBlend == Blend::SRCALPHA && s.dstBlend == Blend::ONE) return BlendKind::kAdditive;
  return BlendKind::kGeneral;
}

}  // namespace stages

void PrimitiveDrawer::RasterTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                                     const ScreenVertex& flat) {
  const DrawState& s = *mState;
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  // Positive area: clockwise on the screen (y down).
  if ((s.cull == Cull::CCW && area < 0) || (s.cull == Cull::CW && area > 0)) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  TriangleSetup t;
  const TRect& sc = s.scissor;
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  t.xmin = static_cast<int32_t>(std::max<int64_t>(sc.left, FloorDiv(minX + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.xmax = static_cast<int32_t>(std::min<int64_t>(sc.right - 1, FloorDiv(maxX, 1 << kSubBits)));
  t.ymin = static_cast<int32_t>(std::max<int64_t>(sc.top, FloorDiv(minY + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.ymax = static_cast<int32_t>(std::min<int64_t>(sc.bottom - 1, FloorDiv(maxY, 1 << kSubBits)));
  if (t.xmin > t.xmax || t.ymin > t.ymax) return;
  for (int e = 0; e < 3; ++e) {
    const int i = e, j = (e + 1) % 3;
    const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
    // E = dx (256 Y - Yi) - dy (256 X - Xi)
    t.a[e] = -dy * (1 << kSubBits);
    t.kY[e] = dx * (1 << kSubBits);
    t.k0[e] = -dx * Y[i] + dy * X[i];
    // Top edge: horizontal with the inside below; left edge: going up.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.bias[e] = topLeft ? 0 : 1;
  }
  // Attribute planes over the snapped corners.
  double px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    px[i] = static_cast<double>(X[i]) / kSub;
    py[i] = static_cast<double>(Y[i]) / kSub;
  }
  const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  auto plane = [&](auto get) {
    const double f[3] = {get(*v[0]), get(*v[1]), get(*v[2])};
    return MakePlane(px, py, f, det);
  };
  t.z = plane([](const ScreenVertex& q) { return q.z; });
  t.perspective = !(v[0]->rhw == v[1]->rhw && v[1]->rhw == v[2]->rhw);
  if (t.perspective) {
    t.rhw = plane([](const ScreenVertex& q) { return q.rhw; });
    t.u = plane([](const ScreenVertex& q) { return static_cast<double>(q.attr[kU]); });
    t.v = plane([](const ScreenVertex& q) { return static_cast<double>(q.attr[kV]); });
  } else {
    const double w = 1.0 / v[0]->rhw;
    t.u = plane([w](const ScreenVertex& q) { return q.attr[kU] * w; });
    t.v = plane([w](const ScreenVertex& q) { return q.attr[kV] * w; });
  }
  bool same = true;
  for (int i = 0; i < 8; ++i) same = same && v[0]->attr[i] == v[1]->attr[i] && v[1]->attr[i] == v[2]->attr[i];
  t.gouraud = s.shade != Shade::FLAT && !same;
  const ScreenVertex& f = s.shade == Shade::FLAT ? flat : *v[0];
  t.flatDiffuse = Pack(ClampByte(f.attr[kAlpha]), ClampByte(f.attr[kRed]), ClampByte(f.attr[kGreen]),
                       ClampByte(f.attr[kBlue]));
  t.flatSpecular = Pack(ClampByte(f.attr[kSpecAlpha]), ClampByte(f.attr[kSpecRed]), ClampByte(f.attr[kSpecGreen]),
                        ClampByte(f.attr[kSpecBlue]));
  if (t.gouraud) {
    for (int i = 0; i < 8; ++i) t.colour[i] = plane([i](const ScreenVertex& q) { return q.attr[i]; });
  }
  t.combine = ClassifyCombine(s);
  t.blend = ClassifyBlend(s);
  // Filtering: the minification filter where a pixel spans more than one
  // texel, the magnification filter elsewhere.
  t.sampler = s.sampler;
  {
    double texelsPerPixel;
    if (t.perspective) {
      const double q = 1.0 / v[0]->rhw;
      texelsPerPixel = std::max({std::fabs(t.u.dx * q) * t.sampler.width, std::fabs(t.u.dy * q) * t.sampler.width,
                                 std::fabs(t.v.dx * q) * t.sampler.height, std::fabs(t.v.dy * q) * t.sampler.height});
    } else {
      texelsPerPixel = std::max({std::fabs(t.u.dx) * t.sampler.width, std::fabs(t.u.dy) * t.sampler.width,
                                 std::fabs(t.v.dx) * t.sampler.height, std::fabs(t.v.dy) * t.sampler.height});
    }
    t.sampler.bilinear = texelsPerPixel > 1.0 ? s.linearMinify : s.linearMagnify;
  }

  auto rows = [this, &t](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y) {
      int64_t lo = t.xmin, hi = t.xmax;
      for (int e = 0; e < 3 && lo <= hi; ++e) {
        const int64_t k = t.k0[e] + t.kY[e] * y;
        const int64_t need = t.bias[e] - k;  // a X >= need
        if (t.a[e] > 0) {
          lo = std::max(lo, -FloorDiv(-need, t.a[e]));
        } else if (t.a[e] < 0) {
          hi = std::min(hi, FloorDiv(-need, -t.a[e]));
        } else if (need > 0) {
          hi = lo - 1;
        }
      }
      if (lo <= hi) ShadePixelRun(t, y, static_cast<int32_t>(lo), static_cast<int32_t>(hi) + 1);
    }
  };
  const int64_t pixels = static_cast<int64_t>(t.xmax - t.xmin + 1) * (t.ymax - t.ymin + 1);
  if (mWorkers && pixels >= kParallelPixels) {
    mWorkers->Run(t.ymin, t.ymax, rows);
  } else {
    rows(t.ymin, t.ymax);
  }
}

}  // namespace host::display::raster
