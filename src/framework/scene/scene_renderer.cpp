/*
 * Forwards the scene graph's frame, block and viewport calls to the engine renderer, and turns
 * each scene quad into renderer state followed by one draw call. The renderer is held by
 * reference, so it must outlive the adapter.
 */
#include "framework/scene/scene_renderer.h"

#include "core/render/renderer/trenderer.h"
#include "framework/scene/controller/scene_quads.h"
#include "host/display/raster/raster_types.h"

using host::display::raster::PrimitiveType;

bool VSceneRendererAdapter::BeginDraw() { return mRenderer.BeginDraw(false); }
void VSceneRendererAdapter::EndDraw() { mRenderer.EndDraw(true); }
bool VSceneRendererAdapter::Begin2d() { return mRenderer.Begin2d(); }
void VSceneRendererAdapter::End2d() { mRenderer.End2d(); }
bool VSceneRendererAdapter::Begin3d() { return mRenderer.Begin3d(); }
void VSceneRendererAdapter::End3d() { mRenderer.End3d(); }
void VSceneRendererAdapter::PushDisplayViewport(const TRect& rect) { mRenderer.PushViewport(rect); }
void VSceneRendererAdapter::PopDisplayViewport() { mRenderer.PopViewport(); }

void VSceneRendererAdapter::DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) {
  // Leaves before any renderer state is touched.
  if (quad.vertexCount == 0) return;
  // A negative blend leaves the renderer's current mode in place.
  if (quad.blend >= 0) mRenderer.SetBlendMode(static_cast<int32_t>(quad.blend));
  // Set even when null, so that an untextured quad doesn't ask for the texture of the one before.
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
    // Replaces the world matrix that an earlier lit quad may have set.
    mRenderer.SetWorldTransform(TMatrix4());
    set = TVertexSet::CreateFormat2(quad.screenVertices.data(), quad.vertexCount);
  }
  // Without indices the vertices are taken in order: four in a triangle strip give two triangles.
  if (quad.indexCount > 0) {
    mRenderer.DrawIndexedVertices(primitive, set, quad.indices.data(), quad.indexCount);
  } else {
    mRenderer.DrawVertices(primitive, set);
  }
}
