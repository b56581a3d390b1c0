/*
 * Passes a mesh's requests on to the engine renderer, changing their shape but adding no state of
 * its own. Transforms and the screen rectangle are fetched at the moment of the call, so a world
 * transform set just before, as VObjectNode does, is the one the mesh sees. The adapter keeps a
 * plain pointer, so the renderer must outlive it.
 */
#include "framework/scene/3d/object_node_renderer.h"

#include "core/render/renderer/renderer.h"

using host::display::raster::PrimitiveType;

TMatrix4 VObjectNodeRenderer::GetProjectionTransform() const {
  TMatrix4 out;
  mRenderer->GetProjectionTransform(out);
  return out;
}

TMatrix4 VObjectNodeRenderer::GetViewTransform() const {
  TMatrix4 out;
  mRenderer->GetViewTransform(out);
  return out;
}

TMatrix4 VObjectNodeRenderer::GetWorldTransform() const {
  TMatrix4 out;
  mRenderer->GetWorldTransform(out);
  return out;
}

TRect VObjectNodeRenderer::GetScreenRect() const {
  TRect out;
  mRenderer->GetScreenRect(out);
  return out;
}

void VObjectNodeRenderer::DrawIndexedVertices(TPrimitiveType type, std::span<const TLitVertex> vertices,
                                              std::span<const uint16_t> indices) {
  // Lit vertices go out as format 0 and screen vertices as format 3; pairing a vertex type with
  // the other format would misread its memory.
  const TVertexSet set = TVertexSet::CreateFormat0(vertices.data(), static_cast<uint32_t>(vertices.size()));
  // The cast keeps the number, so both primitive enumerations must number their kinds alike.
  mRenderer->DrawIndexedVertices(static_cast<PrimitiveType>(type), set, indices.data(),
                                 static_cast<uint32_t>(indices.size()));
}

void VObjectNodeRenderer::DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> vertices) {
  const TVertexSet set = TVertexSet::CreateFormat3(vertices.data(), static_cast<uint32_t>(vertices.size()));
  mRenderer->DrawVertices(static_cast<PrimitiveType>(type), set);
}

void VObjectNodeRenderer::ClearTexture() { mRenderer->SetTexture(nullptr); }
