/*
 * Carries the scene's drawing operations over to the engine's renderer, mostly call for call.
 * DrawQuad does more: it turns one VSceneQuadDraw into renderer state, then into a vertex set,
 * then into one indexed or plain draw. It does not restore the state it sets, so each quad sets
 * its texture and world transform anew. The adapter holds the renderer by reference, so the
 * renderer must outlive it.
 */
#include "framework/scene/drawing/scene_renderer.h"

#include "core/render/renderer/renderer.h"
#include "framework/scene/drawing/scene_quads.h"
#include "host/display/raster/raster_types.h"

using host::display::raster::PrimitiveType;

bool VSceneRendererAdapter::BeginDraw() { return mRenderer.BeginDraw(false); }
void VSceneRendererAdapter::EndDraw() { mRenderer.EndDraw(true); }
bool VSceneRendererAdapter::Begin2d() { return mRenderer.Begin2d(); }
void VSceneRendererAdapter::End2d() { mRenderer.End2d(); }
bool VSceneRendererAdapter::Begin3d() { return mRenderer.Begin3d(); }
void VSceneRendererAdapter::End3d() { mRenderer.End3d(); }
// The display viewport is the screen rectangle that 2-D coordinates start
// from, so that a window's subtree draws from the window's corner.
void VSceneRendererAdapter::PushDisplayViewport(const TRect& rect) { mRenderer.PushDisplayViewport(rect); }
void VSceneRendererAdapter::PopDisplayViewport() { mRenderer.PopDisplayViewport(); }
void VSceneRendererAdapter::SetAmbientLight(const TColorF& colour) { mRenderer.SetAmbientLight(colour); }
void VSceneRendererAdapter::SetLight(uint32_t index, const TLightDesc* light) { mRenderer.SetLight(index, light); }

void VSceneRendererAdapter::SetCamera(const TMatrix4& view, float nearPlane, float farPlane, float fieldOfView) {
  mRenderer.SetViewTransform(view);
  // Aspect 0: the renderer takes it from the current viewport.
  mRenderer.SetProjection(nearPlane, farPlane, fieldOfView, 0.0f);
}

void VSceneRendererAdapter::SetDepthBuffer(bool on) {
  mRenderer.SetZWrite(on);
  mRenderer.SetZBuffer(on);
}

void VSceneRendererAdapter::FillViewportRect(const TRect& rect, const TColorF& colour) {
  mRenderer.FillRect(rect, colour);
}

bool VSceneRendererAdapter::BeginRenderTarget(const std::shared_ptr<TTexture>& target, TRenderTargetMode mode) {
  return mRenderer.BeginRenderTarget(target, mode);
}

void VSceneRendererAdapter::EndRenderTarget() { mRenderer.EndRenderTarget(); }

void VSceneRendererAdapter::DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) {
  // A quad left at its defaults has no vertices and leaves the renderer's state unchanged.
  if (quad.vertexCount == 0) return;
  if (quad.blend >= 0) mRenderer.SetBlendMode(static_cast<int32_t>(quad.blend));
  // Set for untextured quads too, with null, so that the texture of the quad before does not carry
  // over.
  mRenderer.SetTexture(texture);
  const PrimitiveType primitive =
      quad.primitive == VSceneQuadDraw::Primitive::kLineStrip ? PrimitiveType::LINESTRIP : PrimitiveType::TRIANGLESTRIP;
  TVertexSet set;
  if (quad.lit) {
    host::display::raster::Material material;
    material.diffuse = quad.material;
    material.ambient = quad.material;
    material.specular = quad.material;
    mRenderer.SetMaterial(material);
    mRenderer.SetWorldTransform(quad.world);
    set = TVertexSet::CreateFormat0(quad.litVertices.data(), quad.vertexCount);
  } else {
    // These vertices were transformed when the quad was built; a world transform left by a lit
    // quad must not apply to them as well.
    mRenderer.SetWorldTransform(TMatrix4());
    set = TVertexSet::CreateFormat2(quad.screenVertices.data(), quad.vertexCount);
  }
  // A thick outline arrives as 8 vertices with 10 indices, a filled rectangle as 4 vertices
  // without indices, drawn in their stored order.
  if (quad.indexCount > 0) {
    mRenderer.DrawIndexedVertices(primitive, set, quad.indices.data(), quad.indexCount);
  } else {
    mRenderer.DrawVertices(primitive, set);
  }
}
