/*
 * Draws the zones' debug shapes: rectangles go through the scene renderer, lines straight to the
 * engine renderer. DrawDebugLine tints and transforms its end points on the CPU through
 * ZoneDebugVertex, then hands them to DrawLines inside a 2-D block.
 */
#include "framework/zones/zone_debug_canvas.h"

#include "base/math/matrix4.h"
#include "core/render/renderer/renderer.h"
#include "framework/scene/drawing/scene_drawing.h"
#include "framework/scene/drawing/scene_quads.h"
#include "framework/scene/drawing/scene_renderer.h"
#include "framework/scene/nodes/draw_state.h"

VSceneZoneCanvas::VSceneZoneCanvas(ISceneRenderer& renderer)
    : mRenderer(renderer), mEngine(renderer.EngineRenderer()) {}

// The engine also knows of blocks opened elsewhere; mIn2d, the fallback, only follows this
// canvas's own calls.
bool VSceneZoneCanvas::IsIn2d() const { return mEngine ? mEngine->IsIn2d() : mIn2d; }

bool VSceneZoneCanvas::Begin2d() {
  const bool begun = mRenderer.Begin2d();
  if (begun) mIn2d = true;
  return begun;
}

void VSceneZoneCanvas::End2d() {
  mRenderer.End2d();
  mIn2d = false;
}

void VSceneZoneCanvas::FillRect(const TRect& rect, const TColorF& colour, const VDrawSpec& state) {
  VSceneDrawing::FillRect(mRenderer, rect, colour, state);
}

void VSceneZoneCanvas::DrawLines(Lines kind, const std::vector<TColoredVertex>& vertices,
                                 int32_t blend) {
  if (!mEngine || vertices.empty()) return;
  using host::display::raster::PrimitiveType;
  if (blend >= 0) mEngine->SetBlendMode(blend);
  mEngine->SetTexture(nullptr);
  // The vertices come already transformed, so a matrix left from earlier drawing would move them a
  // second time.
  mEngine->SetWorldTransform(TMatrix4());
  mEngine->DrawVertices(
      kind == Lines::kStrip ? PrimitiveType::LINESTRIP : PrimitiveType::LINELIST,
      TVertexSet::CreateFormat2(vertices.data(), static_cast<uint32_t>(vertices.size())));
}

TColoredVertex ZoneDebugVertex(const TVec2& point, const VDrawSpec& state, const TColorF& colour) {
  const TVec3 p = TMatrix4::TransformPoint(TVec3(point.x, point.y, 0.0f), state.transform);
  return {p.x, p.y, p.z, VSceneQuads::kScreenW, colour.ToColor().Value(), 0u, 0.0f, 0.0f};
}

void DrawDebugLine(const TVec2& a, const TVec2& b, const TColorF& colour, IZoneDebugCanvas& canvas,
                   const VDrawSpec& state) {
  const TColorF tinted = VSceneQuads::ColourProduct(
      colour, TColorF{state.tint.r, state.tint.g, state.tint.b, state.tint.a});
  const std::vector<TColoredVertex> vertices{ZoneDebugVertex(a, state, tinted),
                                             ZoneDebugVertex(b, state, tinted)};
  // True only if this call opened the block, so that a block of the caller's stays open below.
  const bool opened = !canvas.IsIn2d() && canvas.Begin2d();
  // Asked again because Begin2d may have failed; then nothing is drawn.
  if (canvas.IsIn2d())
    canvas.DrawLines(IZoneDebugCanvas::Lines::kList, vertices, state.RendererBlend());
  if (opened) canvas.End2d();
}
