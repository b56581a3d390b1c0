// Triangle set-up: corners snapped to the sub-pixel grid, edge functions with
// the fill convention, attribute planes; sprites' rectangles set up as one
// piece; and the rows of both handed to the pixel stage.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/primitive_stages.h"
#include "host/display/surface.h"

namespace host::display::raster {

using namespace stages;

namespace {

TriangleSetup::Plane MakePlane(const double* x, const double* y, const double* f, double det) {
  TriangleSetup::Plane p;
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

void PrimitiveDrawer::AddTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                                  const ScreenVertex& flat) {
  PreparedDraw& out = *mPrepared;
  TriangleSetup& t = out.triangles.emplace_back();
  if (!SetUpTriangle(v0, v1, v2, flat, t)) {
    out.triangles.pop_back();
    return;
  }
  const uint64_t pixels = static_cast<uint64_t>(t.xmax - t.xmin + 1) * static_cast<uint64_t>(t.ymax - t.ymin + 1);
  out.Add(PreparedDraw::Kind::kTriangle, static_cast<uint32_t>(out.triangles.size() - 1), t.ymin, t.ymax, pixels);
}

// The edge functions, planes and pixel bounds of one triangle; false when
// it is degenerate, culled or has no pixel inside the scissor rectangle.
bool PrimitiveDrawer::SetUpTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                                    const ScreenVertex& flat, TriangleSetup& t) const {
  const DrawState& s = *mState;
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = std::llround(v[i]->x * kSub);
    Y[i] = std::llround(v[i]->y * kSub);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return false;
  // Positive area: clockwise on the screen (y down).
  if ((s.cull == Cull::CCW && area < 0) || (s.cull == Cull::CW && area > 0)) return false;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
    area = -area;
  }
  const TRect& sc = s.scissor;
  const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
  const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
  t.xmin = static_cast<int32_t>(std::max<int64_t>(sc.left, FloorDiv(minX + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.xmax = static_cast<int32_t>(std::min<int64_t>(sc.right - 1, FloorDiv(maxX, 1 << kSubBits)));
  t.ymin = static_cast<int32_t>(std::max<int64_t>(sc.top, FloorDiv(minY + (1 << kSubBits) - 1, 1 << kSubBits)));
  t.ymax = static_cast<int32_t>(std::min<int64_t>(sc.bottom - 1, FloorDiv(maxY, 1 << kSubBits)));
  if (t.xmin > t.xmax || t.ymin > t.ymax) return false;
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
  t.flatSpecular = Pack(ClampByte(f.attr[kSpecularAlpha]), ClampByte(f.attr[kSpecularRed]), ClampByte(f.attr[kSpecularGreen]),
                        ClampByte(f.attr[kSpecularBlue]));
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
  t.du = TextureSampler::Step(t.u.dx, t.sampler.width);
  t.dv = TextureSampler::Step(t.v.dx, t.sampler.height);
  return true;
}

void PrimitiveDrawer::RasterRows(const TriangleSetup& t, int32_t top, int32_t bottom) {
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
  rows(std::max(t.ymin, top), std::min(t.ymax, bottom));
}

// A pre-transformed fan of four corners that is an axis-aligned rectangle,
// split by a diagonal into two triangles, drawn as one: every row is one run
// instead of two meeting at the diagonal. It is taken only where the result
// is the same, pixel for pixel: the fill convention gives the two triangles
// exactly the rectangle's pixels, each once; both triangles take the simple
// pixel path with the same colours, blend and filter; and at every pixel
// both would compute the same fixed-point texture coordinates as the
// rectangle's single affine map. False, with nothing added, otherwise.
bool PrimitiveDrawer::PrepareRectangleFan(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
  const uint32_t index[4] = {i0, i1, i2, i3};
  // The corners on the screen, as the clip stage would hand them over
  // without cutting anything.
  ScreenVertex screen[4], flat;
  ClipPlaneSet planes{};
  if (!mTransformed) planes = ClipPlanes(mState->viewport);
  int64_t X[4], Y[4];
  for (int i = 0; i < 4; ++i) {
    const ClipVertex& c = mClip[index[i]];
    if (!c.valid) return false;
    ScreenVertex& v = screen[i];
    if (mTransformed) {
      v = mScreen[index[i]];
    } else if (!Inside(c, planes) || !ToScreen(c, v)) {
      return false;
    }
    if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z) || !Finite(v.rhw) || std::fabs(v.x) >= kGuardBand ||
        std::fabs(v.y) >= kGuardBand) {
      return false;
    }
    X[i] = std::llround(v.x * kSub);
    Y[i] = std::llround(v.y * kSub);
  }
  if (mTransformed) {
    flat = screen[0];
  } else {
    std::copy(mClip[i0].attr, mClip[i0].attr + kAttributes, flat.attr);
  }
  // Corners 0 and 2 opposite, 1 and 3 the other two.
  if (X[0] == X[2] || Y[0] == Y[2]) return false;
  const bool oneOnRow = X[1] == X[2] && Y[1] == Y[0] && X[3] == X[0] && Y[3] == Y[2];
  const bool oneOnColumn = X[1] == X[0] && Y[1] == Y[2] && X[3] == X[2] && Y[3] == Y[0];
  if (!oneOnRow && !oneOnColumn) return false;

  TriangleSetup a, b;
  if (!SetUpTriangle(screen[0], screen[1], screen[2], flat, a) || !SetUpTriangle(screen[0], screen[2], screen[3], flat, b)) {
    return false;
  }
  if (a.perspective || b.perspective || a.gouraud || b.gouraud || a.flatDiffuse != b.flatDiffuse ||
      a.flatSpecular != b.flatSpecular || a.sampler.bilinear != b.sampler.bilinear) {
    return false;
  }
  // The pixels of the rectangle: left and top edges inclusive, right and
  // bottom exclusive, inside the scissor.
  const TRect& sc = mState->scissor;
  const int64_t sub = int64_t{1} << kSubBits;
  const int32_t xs = static_cast<int32_t>(std::max<int64_t>(sc.left, FloorDiv(std::min(X[0], X[2]) + sub - 1, sub)));
  const int32_t xe = static_cast<int32_t>(std::min<int64_t>(sc.right - 1, FloorDiv(std::max(X[0], X[2]) + sub - 1, sub) - 1));
  const int32_t ys = static_cast<int32_t>(std::max<int64_t>(sc.top, FloorDiv(std::min(Y[0], Y[2]) + sub - 1, sub)));
  const int32_t ye = static_cast<int32_t>(std::min<int64_t>(sc.bottom - 1, FloorDiv(std::max(Y[0], Y[2]) + sub - 1, sub) - 1));
  if (xs > xe || ys > ye) return false;

  // One map for the whole rectangle: u along the rows, v down the columns,
  // in the sampler's fixed point (multiples of 4096, as ToFixed rounds).
  const TextureSampler& sampler = a.sampler;
  const int64_t du = a.du;
  if (du != b.du || a.dv != 0 || b.dv != 0 || du % 4096 != 0) {
    return false;
  }
  const int64_t u0 = sampler.ToFixed(a.u.At(xs, ys), sampler.width);
  const int64_t v0 = sampler.ToFixed(a.v.At(xs, ys), sampler.height);
  int64_t dvRow = 0;
  if (ye > ys) {
    const int64_t span = sampler.ToFixed(a.v.At(xs, ye), sampler.height) - v0;
    if (span % (ye - ys) != 0) return false;
    dvRow = span / (ye - ys);
    if (dvRow % 4096 != 0) return false;
  }
  // Both planes stay within a quarter of ToFixed's rounding step of the map
  // at the corners, so (the difference being affine) everywhere between:
  // every run of either triangle would round to the map's values.
  const double half = sampler.bilinear ? 2147483648.0 : 0.0;
  for (const TriangleSetup* t : {&a, &b}) {
    for (int32_t x : {xs, xe}) {
      for (int32_t y : {ys, ye}) {
        const double u = t->u.At(x, y) * sampler.width * 4294967296.0 - half;
        const double v = t->v.At(x, y) * sampler.height * 4294967296.0 - half;
        const double wantU = static_cast<double>(u0 + du * (x - xs));
        const double wantV = static_cast<double>(v0 + dvRow * (y - ys));
        if (!(std::fabs(u) < 1e17 && std::fabs(v) < 1e17 && std::fabs(u - wantU) <= 1024.0 &&
              std::fabs(v - wantV) <= 1024.0)) {
          return false;
        }
      }
    }
  }
  // The whole rectangle passes the simple path's texture-range test (so
  // each row does): the same test as for one run, over the union of all.
  constexpr int kBits = TextureSampler::kFractionBits;
  constexpr int64_t kFraction = (int64_t{1} << kBits) - 1;
  const int64_t uLast = u0 + du * (xe - xs), vLast = v0 + dvRow * (ye - ys);
  const int64_t ua = std::min(u0, uLast) >> kBits, ub = std::max(u0, uLast) >> kBits;
  const int64_t va = std::min(v0, vLast) >> kBits, vb = std::max(v0, vLast) >> kBits;
  const bool exact = !sampler.bilinear || ((u0 | v0 | du | dvRow) & kFraction) == 0;
  const bool inside = ua >= 0 && ub < sampler.width && va >= 0 && vb < sampler.height;
  const bool clamped = sampler.addressU == TextureAddress::CLAMP && sampler.addressV == TextureAddress::CLAMP;
  if (!(exact ? inside : clamped || (inside && ub < sampler.width - 1 && vb < sampler.height - 1))) return false;

  // The state must take the simple path (nothing else differs from row to
  // row but the texture-range test, which the whole rectangle passed).
  if (!AffineRunApplies(a)) return false;
  PreparedDraw& out = *mPrepared;
  const int32_t n = xe - xs + 1;
  out.rectangles.push_back({a, b, xs, n, ys, ye, u0, v0, du, dvRow});
  out.Add(PreparedDraw::Kind::kRectangle, static_cast<uint32_t>(out.rectangles.size() - 1), ys, ye,
          static_cast<uint64_t>(n) * static_cast<uint64_t>(ye - ys + 1));
  return true;
}

// The rows of the band: each one run of the simple path, or, should the
// path not take a row after all, that row of the two triangles.
void PrimitiveDrawer::RasterRectangle(const RectangleSetup& r) {
  const int32_t first = std::max(r.ys, mBandTop), last = std::min(r.ye, mBandBottom);
  for (int32_t y = first; y <= last; ++y) {
    if (ShadeAffineRun(r.first, y, r.xs, r.n, r.u0, r.v0 + r.dvRow * (y - r.ys), r.du, 0)) continue;
    RasterRows(r.first, y, y);
    RasterRows(r.second, y, y);
  }
}

}  // namespace host::display::raster
