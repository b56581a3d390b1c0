// Points and lines: clipped and kept on the screen, then drawn pixel by pixel
// through the pixel stage with constant attribute planes.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/prepared_draw.h"
#include "host/display/raster/primitive_stages.h"

namespace host::display::raster {

using namespace stages;

namespace {

// A set-up whose planes are constant: the values of one vertex.
void ConstantSetup(TriangleSetup& t, const ScreenVertex& v, const DrawState& s) {
  t.z = {0, 0, v.z};
  t.perspective = false;
  const double w = v.rhw != 0 ? 1.0 / v.rhw : 1.0;
  t.u = {0, 0, v.attr[kU] * w};
  t.v = {0, 0, v.attr[kV] * w};
  t.gouraud = false;
  t.flatDiffuse = Pack(ClampByte(v.attr[kAlpha]), ClampByte(v.attr[kRed]), ClampByte(v.attr[kGreen]),
                       ClampByte(v.attr[kBlue]));
  t.flatSpecular = Pack(ClampByte(v.attr[kSpecularAlpha]), ClampByte(v.attr[kSpecularRed]), ClampByte(v.attr[kSpecularGreen]),
                        ClampByte(v.attr[kSpecularBlue]));
  t.combine = ClassifyCombine(s);
  t.blend = ClassifyBlend(s);
  t.sampler = s.sampler;
  t.sampler.bilinear = false;
}

}  // namespace

void PrimitiveDrawer::PreparePoint(uint32_t a) {
  if (!mClip[a].valid) return;
  ScreenVertex v;
  if (mTransformed) {
    v = mScreen[a];
  } else {
    const ClipVertex& c = mClip[a];
    if (!Inside(c, ClipPlanes(mState->viewport)) || !ToScreen(c, v)) return;
  }
  if (!Finite(v.x) || !Finite(v.y) || std::fabs(v.x) > kGuardBand || std::fabs(v.y) > kGuardBand) return;
  const int32_t x = static_cast<int32_t>(std::floor(v.x + 0.5)), y = static_cast<int32_t>(std::floor(v.y + 0.5));
  const TRect& sc = mState->scissor;
  if (x < sc.left || x >= sc.right || y < sc.top || y >= sc.bottom) return;
  PreparedDraw& out = *mPrepared;
  out.points.push_back(v);
  out.Add(PreparedDraw::Kind::kPoint, static_cast<uint32_t>(out.points.size() - 1), y, y, 1);
}

void PrimitiveDrawer::RasterPoint(const ScreenVertex& v) {
  const int32_t x = static_cast<int32_t>(std::floor(v.x + 0.5)), y = static_cast<int32_t>(std::floor(v.y + 0.5));
  if (y < mBandTop || y > mBandBottom) return;
  TriangleSetup t;
  ConstantSetup(t, v, *mState);
  ShadePixelRun(t, y, x, x + 1);
}

void PrimitiveDrawer::PrepareLine(uint32_t a, uint32_t b) {
  if (!mClip[a].valid || !mClip[b].valid) return;
  ScreenVertex sa, sb;
  if (mTransformed) {
    sa = mScreen[a];
    sb = mScreen[b];
  } else {
    std::vector<ClipVertex> seg = {mClip[a], mClip[b]};
    for (const ClipPlane& p : ClipPlanes(mState->viewport)) {
      const double da = p.Distance(seg[0]), db = p.Distance(seg[1]);
      if (da < 0 && db < 0) return;
      if (da < 0) seg[0] = Lerp(seg[0], seg[1], da / (da - db));
      if (db < 0) seg[1] = Lerp(seg[0], seg[1], da / (da - db));
    }
    if (seg[0].w < kMinW || seg[1].w < kMinW) return;
    if (!ToScreen(seg[0], sa) || !ToScreen(seg[1], sb)) return;
  }
  for (const ScreenVertex* v : {&sa, &sb}) {
    if (!Finite(v->x) || !Finite(v->y) || std::fabs(v->x) > kGuardBand || std::fabs(v->y) > kGuardBand) return;
  }
  // The rows its pixels can fall on (a row wider for rounding), inside the
  // scissor rectangle.
  const TRect& sc = mState->scissor;
  const double low = std::min(sa.y, sb.y), high = std::max(sa.y, sb.y);
  const int32_t top = std::max(sc.top, static_cast<int32_t>(std::floor(low + 0.5)) - 1);
  const int32_t bottom = std::min(sc.bottom - 1, static_cast<int32_t>(std::floor(high + 0.5)) + 1);
  if (top > bottom) return;
  const double width = std::ceil(std::fabs(sb.x - sa.x)) + 1.0;
  PreparedDraw& out = *mPrepared;
  out.lines.push_back({sa, sb});
  out.Add(PreparedDraw::Kind::kLine, static_cast<uint32_t>(out.lines.size() - 1), top, bottom,
          static_cast<uint64_t>(std::max(width, static_cast<double>(bottom - top + 1))));
}

void PrimitiveDrawer::RasterLine(const ScreenVertex& a, const ScreenVertex& b) {
  for (const ScreenVertex* v : {&a, &b}) {
    if (!Finite(v->x) || !Finite(v->y) || std::fabs(v->x) > kGuardBand || std::fabs(v->y) > kGuardBand) return;
  }
  const TRect& sc = mState->scissor;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const int64_t steps = static_cast<int64_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
  if (steps <= 0) return;
  // The last pixel is left out, so that strips do not draw joints twice.
  if (dy == 0 && a.z == b.z && a.rhw == b.rhw && std::equal(a.attr, a.attr + kAttributes, b.attr)) {
    RasterFlatRow(a, b, steps);
    return;
  }
  for (int64_t k = 0; k < steps; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(steps);
    const int32_t x = static_cast<int32_t>(std::floor(a.x + dx * f + 0.5));
    const int32_t y = static_cast<int32_t>(std::floor(a.y + dy * f + 0.5));
    if (x < sc.left || x >= sc.right || y < sc.top || y >= sc.bottom || y < mBandTop || y > mBandBottom) continue;
    const ScreenVertex v = Lerp(a, b, f);
    TriangleSetup t;
    ConstantSetup(t, v, *mState);
    if (mState->shade == Shade::FLAT) {
      ConstantSetup(t, a, *mState);
      t.z = {0, 0, v.z};
      const double w = v.rhw != 0 ? 1.0 / v.rhw : 1.0;
      t.u = {0, 0, v.attr[kU] * w};
      t.v = {0, 0, v.attr[kV] * w};
    }
    ShadePixelRun(t, y, x, x + 1);
  }
}

// A row of a horizontal line whose ends carry the same values, where every
// pixel is shaded alike: the pixels the steps round to are shaded as runs,
// which gives what shading them one by one gives. A pixel two steps round
// to is shaded twice, as one by one.
void PrimitiveDrawer::RasterFlatRow(const ScreenVertex& a, const ScreenVertex& b, int64_t steps) {
  const TRect& sc = mState->scissor;
  const int32_t y = static_cast<int32_t>(std::floor(a.y + 0.5));
  if (y < sc.top || y >= sc.bottom || y < mBandTop || y > mBandBottom) return;
  TriangleSetup t;
  ConstantSetup(t, a, *mState);
  const double dx = b.x - a.x;
  int32_t start = 0, end = 0;  // the run so far: start..end-1
  auto shade = [&] {
    if (end > start) ShadePixelRun(t, y, start, end);
    start = end = 0;
  };
  for (int64_t k = 0; k < steps; ++k) {
    const double f = static_cast<double>(k) / static_cast<double>(steps);
    const int32_t x = static_cast<int32_t>(std::floor(a.x + dx * f + 0.5));
    if (x < sc.left || x >= sc.right) {
      shade();
    } else if (end > start && x == end) {
      ++end;
    } else if (end > start && x == start - 1) {
      --start;
    } else {
      shade();
      start = x;
      end = x + 1;
    }
  }
  shade();
}

}  // namespace host::display::raster
