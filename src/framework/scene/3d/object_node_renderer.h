#pragma once

#include "core/render/content/content_renderer.h"

class TRenderer;

// The engine renderer as the meshes that object nodes draw and pick see it:
// its transforms and screen rectangle, and drawing of vertices held in
// system memory (lit mesh vertices, or screen vertices) with its current
// states.
class VObjectNodeRenderer : public IContentRenderer {
 public:
  explicit VObjectNodeRenderer(TRenderer& renderer) : mRenderer(&renderer) {}

  TMatrix4 GetProjectionTransform() const override;
  TMatrix4 GetViewTransform() const override;
  TMatrix4 GetWorldTransform() const override;
  TRect GetScreenRect() const override;
  void DrawIndexedVertices(TPrimitiveType type, std::span<const TLitVertex> vertices,
                           std::span<const uint16_t> indices) override;
  void DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> vertices) override;
  void ClearTexture() override;

 private:
  TRenderer* mRenderer;
};
