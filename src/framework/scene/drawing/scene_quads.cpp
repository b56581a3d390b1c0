/*
 * Computes the vertices, colours and texture coordinates of the scene's flat draws from a
 * VDrawSpec. Each builder first rejects what cannot show, leaving `out` untouched, then resets it
 * and fills one of two forms: lit vertices in node units, with the transform left to the renderer,
 * or screen vertices transformed and coloured here. No state is kept between calls. A separate
 * routine inverts a node's transform to map screen points back.
 */
#include "framework/scene/drawing/scene_quads.h"

#include <algorithm>
#include <cmath>

namespace {

TColorF Tinted(const TColorF& colour, const VDrawSpec& drawState) {
  return {drawState.tint.r * colour.r, drawState.tint.g * colour.g, drawState.tint.b * colour.b, colour.a * drawState.tint.a};
}

TColoredVertex ScreenVertex(float x, float y, const VDrawSpec& drawState, TColor diffuse, float u = 0, float v = 0) {
  const TVec3 p = TMatrix4::TransformPoint(TVec3(x, y, 0.0f), drawState.transform);
  return {p.x, p.y, p.z, VSceneQuads::kScreenW, diffuse.Value(), 0u, u, v};
}

TLitVertex LitVertex(float x, float y, float u = 0, float v = 0) { return {x, y, 0.0f, 0.0f, 0.0f, 1.0f, u, v}; }

// Written as a positive test so that a NaN alpha also counts as not visible. Only the tint is
// looked at, not the alpha of a colour passed in.
bool Visible(const VDrawSpec& drawState) { return drawState.tint.a > 0.0f; }

}  // namespace

bool VSceneQuads::BuildFillRect(const TRect& rect, const TColorF& colour, const VDrawSpec& drawState, VSceneQuadDraw& out) {
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1 || !Visible(drawState)) return false;
  out = VSceneQuadDraw();
  out.blend = drawState.RendererBlend();
  const TColorF c = Tinted(colour, drawState);
  // This order suits a triangle strip: corners 0, 1, 2 and 1, 2, 3 form the two triangles.
  const float corners[4][2] = {{float(rect.left), float(rect.top)},
                               {float(rect.right), float(rect.top)},
                               {float(rect.left), float(rect.bottom)},
                               {float(rect.right), float(rect.bottom)}};
  out.vertexCount = 4;
  if (drawState.HasFlag(DrawFlag::kLighting)) {
    out.lit = true;
    out.material = c;
    out.world = drawState.transform;
    for (int i = 0; i < 4; ++i) out.litVertices[i] = LitVertex(corners[i][0], corners[i][1]);
    return true;
  }
  const TColor packed = c.ToColor();
  for (int i = 0; i < 4; ++i) out.screenVertices[i] = ScreenVertex(corners[i][0], corners[i][1], drawState, packed);
  return true;
}

// Outlines have no lit form: kLighting is not consulted and screen vertices are used throughout.
bool VSceneQuads::BuildFrameRect(const TRect& rect, const TColorF& colour, const VDrawSpec& drawState, int32_t thickness,
                                 bool inside, VSceneQuadDraw& out) {
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1 || !Visible(drawState) || thickness < 1) return false;
  out = VSceneQuadDraw();
  out.blend = drawState.RendererBlend();
  const TColor packed = Tinted(colour, drawState).ToColor();
  const float l = float(rect.left), t = float(rect.top), r = float(rect.right), b = float(rect.bottom);
  // A width of one is a line along the rectangle's edges, so `inside` makes no difference; the
  // fifth point repeats the first to close the strip.
  if (thickness == 1) {
    const float outline[5][2] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
    out.primitive = VSceneQuadDraw::Primitive::kLineStrip;
    out.vertexCount = 5;
    for (int i = 0; i < 5; ++i) out.screenVertices[i] = ScreenVertex(outline[i][0], outline[i][1], drawState, packed);
    return true;
  }
  const float k = float(thickness);
  // The corners, then the same corners moved inwards; around the rectangle
  // every vertex moves outwards by the thickness so that the band touches it.
  float band[8][2] = {{l, t},         {r, t},         {r, b},         {l, b},
                      {l + k, t + k}, {r - k, t + k}, {r - k, b - k}, {l + k, b - k}};
  // With left 10, right 20 and thickness 2, the band so far has outer edges 10 and 20 and inner
  // edges 12 and 18; the shift turns them into 8 and 22, and 10 and 20.
  if (!inside) {
    for (int i = 0; i < 8; ++i) {
      const int corner = i % 4;
      band[i][0] += (corner == 1 || corner == 2) ? k : -k;
      band[i][1] += (corner == 2 || corner == 3) ? k : -k;
    }
  }
  out.vertexCount = 8;
  for (int i = 0; i < 8; ++i) out.screenVertices[i] = ScreenVertex(band[i][0], band[i][1], drawState, packed);
  // The strip zigzags between the inner ring (4 to 7) and the outer ring (0 to 3), then repeats 4
  // and 0 to close: 8 triangles, two per side.
  out.indices = {4, 0, 5, 1, 6, 2, 7, 3, 4, 0};
  out.indexCount = 10;
  return true;
}

bool VSceneQuads::BuildTextureQuad(const VQuadImage& image, const VDrawSpec& drawState, VSceneQuadDraw& out) {
  // A surface without size has no texture coordinates to give.
  if (!Visible(drawState) || !(image.surfaceSize.x > 0.0f) || !(image.surfaceSize.y > 0.0f)) return false;
  TRect source = image.source;
  // The cut shares the source's coordinates and can only shrink it: a source from 0 to 64 with a
  // cut from 16 to 100 leaves 16 to 64.
  if (drawState.HasFlag(DrawFlag::kSourceRect)) {
    const TRect cut = drawState.GetSourceRect();
    source = {std::max(source.left, cut.left), std::max(source.top, cut.top), std::min(source.right, cut.right),
              std::min(source.bottom, cut.bottom)};
  }
  const float pw = image.surfaceSize.x, ph = image.surfaceSize.y;
  float u0 = float(source.left) / pw, v0 = float(source.top) / ph;
  float u1 = float(source.right) / pw, v1 = float(source.bottom) / ph;
  if (drawState.HasFlag(DrawFlag::kFlipHorizontal)) std::swap(u0, u1);
  if (drawState.HasFlag(DrawFlag::kFlipVertical)) std::swap(v0, v1);

  float x1, y1, x2, y2;
  if (image.placement) {
    x1 = float(image.placement->left);
    y1 = float(image.placement->top);
    x2 = float(image.placement->right);
    y2 = float(image.placement->bottom);
  } else {
    const float w = float(source.right - source.left), h = float(source.bottom - source.top);
    // The registration point, measured from the cut's top left corner, lands on the origin;
    // otherwise the cut's middle does, so a width of 64 runs from -32 to 32.
    if (drawState.HasFlag(DrawFlag::kCenter)) {
      x1 = -drawState.centre.x;
      y1 = -drawState.centre.y;
    } else {
      x1 = -w / 2;
      y1 = -h / 2;
    }
    x2 = x1 + w;
    y2 = y1 + h;
  }
  // Snapping works in node units, before the transform: edges at -2.5 and 2.5 become -3 and 2,
  // still 5 apart.
  if (drawState.HasFlag(DrawFlag::kSnap)) {
    x1 = std::floor(x1);
    y1 = std::floor(y1);
    x2 = std::floor(x2);
    y2 = std::floor(y2);
  }
  out = VSceneQuadDraw();
  out.blend = drawState.RendererBlend();
  out.vertexCount = 4;
  if (drawState.HasFlag(DrawFlag::kLighting)) {
    out.lit = true;
    out.world = drawState.transform;
    out.material = {drawState.tint.r, drawState.tint.g, drawState.tint.b, drawState.tint.a};
    // The top and left edges reach one unit further on this path.
    out.litVertices = {LitVertex(x1 - 1, y1 - 1, u0, v0), LitVertex(x2, y1 - 1, u1, v0), LitVertex(x1 - 1, y2, u0, v1),
                       LitVertex(x2, y2, u1, v1)};
    return true;
  }
  const TColor packed = TColorF(drawState.tint.r, drawState.tint.g, drawState.tint.b, drawState.tint.a).ToColor();
  out.screenVertices[0] = ScreenVertex(x1, y1, drawState, packed, u0, v0);
  out.screenVertices[1] = ScreenVertex(x2, y1, drawState, packed, u1, v0);
  out.screenVertices[2] = ScreenVertex(x1, y2, drawState, packed, u0, v1);
  out.screenVertices[3] = ScreenVertex(x2, y2, drawState, packed, u1, v1);
  return true;
}

TMatrix3 VSceneQuads::ScreenToNodeMatrix(const TMatrix4& transform) {
  const auto& M = transform.m;
  // Rows 0, 1 and 3 form a 3x3 matrix whose last element is taken as 1; its adjugate is divided by
  // the determinant. For a scale of 2 and a move of (10, 20), det is 4, the diagonal becomes 0.5,
  // 0.5, 1 and the last row starts -5, -10, so screen x 14 gives 14 * 0.5 - 5 = 2.
  const float a = M[0][0], b = M[0][1], c = M[0][2];
  const float d = M[1][0], e = M[1][1], f = M[1][2];
  const float g = M[3][0], h = M[3][1];
  const float det = a * (e - f * h) + b * (f * g - d) + c * (d * h - e * g);
  if (det == 0.0f || !std::isfinite(det)) return TMatrix3(0, 0, 0, 0, 0, 0, 0, 0, 0);
  TMatrix3 inverse(e - f * h, c * h - b, b * f - c * e,  //
                   f * g - d, a - c * g, c * d - a * f,  //
                   d * h - e * g, b * g - a * h, a * e - b * d);
  inverse /= det;
  return inverse;
}

TColorF VSceneQuads::ColourProduct(const TColorF& a, const TColorF& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
