// Points and lines: clipped, then drawn pixel by pixel through the pixel
// stage with constant attribute planes.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/pixel_ops.h"
#include "host/display/raster/primitive_stages.h"

namespace host::display::raster {

using namespace stages;

namespace {

// A set-up whose planes are constant: the values of one vertex.
void ConstantSetup(PrimitiveDrawer::TriangleSetup& t, const ScreenVertex& v, const DrawState& s) {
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

void PrimitiveDrawer::DrawPoint(uint32_t a) {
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
  if (x < sc.left || x >= sc.right || y < sc.top || y >= sc.bottom || y < mBandTop || y > mBandBottom) return;
  TriangleSetup t;
  ConstantSetup(t, v, *mState);
  ShadePixelRun(t, y, x, x + 1);
}

void PrimitiveDrawer::DrawLine(uint32_t a, uint32_t b) {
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
  RasterLine(sa, sb);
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

}  // namespace host::display::raster
