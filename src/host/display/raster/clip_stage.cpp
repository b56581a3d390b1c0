// The clip stage: triangles clipped against the view volume and the guard
// band, projected to the screen and handed to the triangle set-up.
#include "host/display/raster/primitive_drawer.h"

#include "host/display/raster/primitive_stages.h"

namespace host::display::raster {

using namespace stages;

namespace {

// Sutherland-Hodgman against one plane; `in` and `out` may not alias.
template <typename V, typename Dist>
void ClipAgainst(const std::vector<V>& in, std::vector<V>& out, Dist dist) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const V& a = in[i];
    const V& b = in[(i + 1) % n];
    const double da = dist(a), db = dist(b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      // From the endpoint nearer the plane, so that a far endpoint (a huge
      // coordinate) does not swallow the precision of the crossing.
      out.push_back(std::fabs(da) <= std::fabs(db) ? Lerp(a, b, da / (da - db)) : Lerp(b, a, db / (db - da)));
    }
  }
}

}  // namespace

bool PrimitiveDrawer::ToScreen(const ClipVertex& v, ScreenVertex& out) const {
  const Viewport& vp = mState->viewport;
  const double rhw = 1.0 / v.w;
  out.x = vp.x + (1.0 + v.x * rhw) * vp.width * 0.5;
  out.y = vp.y + (1.0 - v.y * rhw) * vp.height * 0.5;
  out.z = vp.minZ + v.z * rhw * (vp.maxZ - vp.minZ);
  out.rhw = rhw;
  std::copy(v.attr, v.attr + kAttributes, out.attr);
  out.attr[kU] = static_cast<float>(v.attr[kU] * rhw);
  out.attr[kV] = static_cast<float>(v.attr[kV] * rhw);
  return Finite(out.x) && Finite(out.y) && Finite(out.z) && Finite(out.rhw);
}

void PrimitiveDrawer::PrepareTriangle(uint32_t a, uint32_t b, uint32_t c) {
  const ClipVertex* cv[3] = {&mClip[a], &mClip[b], &mClip[c]};
  if (!cv[0]->valid || !cv[1]->valid || !cv[2]->valid) return;
  if (mTransformed) {
    const ScreenVertex& flat = mScreen[a];
    const ScreenVertex* sv[3] = {&mScreen[a], &mScreen[b], &mScreen[c]};
    bool inGuard = true;
    for (const ScreenVertex* v : sv) {
      if (!Finite(v->x) || !Finite(v->y) || !Finite(v->z) || !Finite(v->rhw)) return;
      inGuard = inGuard && std::fabs(v->x) < kGuardBand && std::fabs(v->y) < kGuardBand;
    }
    if (inGuard) {
      AddTriangle(*sv[0], *sv[1], *sv[2], flat);
      return;
    }
    // Huge pre-transformed triangles: clip to the scissor rectangle (one
    // pixel wider) in screen space, where every attribute is linear.
    const TRect& sc = mState->scissor;
    std::vector<ScreenVertex> poly = {*sv[0], *sv[1], *sv[2]}, next;
    const double l = sc.left - 1.0, t = sc.top - 1.0, r = sc.right + 1.0, btm = sc.bottom + 1.0;
    ClipAgainst(poly, next, [&](const ScreenVertex& v) { return v.x - l; });
    ClipAgainst(next, poly, [&](const ScreenVertex& v) { return r - v.x; });
    ClipAgainst(poly, next, [&](const ScreenVertex& v) { return v.y - t; });
    ClipAgainst(next, poly, [&](const ScreenVertex& v) { return btm - v.y; });
    for (size_t i = 1; i + 1 < poly.size(); ++i) AddTriangle(poly[0], poly[i], poly[i + 1], flat);
    return;
  }
  const ClipPlaneSet planes = ClipPlanes(mState->viewport);
  // The flat-shading colour is the first vertex's, wherever clipping cuts.
  ScreenVertex flat;
  std::copy(mClip[a].attr, mClip[a].attr + kAttributes, flat.attr);
  if (Inside(*cv[0], planes) && Inside(*cv[1], planes) && Inside(*cv[2], planes)) {
    ScreenVertex s0, s1, s2;
    if (ToScreen(*cv[0], s0) && ToScreen(*cv[1], s1) && ToScreen(*cv[2], s2)) AddTriangle(s0, s1, s2, flat);
    return;
  }
  std::vector<ClipVertex> poly = {*cv[0], *cv[1], *cv[2]}, next;
  ClipAgainst(poly, next, [&](const ClipVertex& v) { return v.w - kMinW; });
  poly.swap(next);
  for (const ClipPlane& p : planes) {
    if (poly.size() < 3) return;
    ClipAgainst(poly, next, [&](const ClipVertex& v) { return p.Distance(v); });
    poly.swap(next);
  }
  if (poly.size() < 3) return;
  std::vector<ScreenVertex> screen(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) {
    if (!ToScreen(poly[i], screen[i])) return;
  }
  for (size_t i = 1; i + 1 < screen.size(); ++i) AddTriangle(screen[0], screen[i], screen[i + 1], flat);
}

}  // namespace host::display::raster
