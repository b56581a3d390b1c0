#pragma once

#include <memory>

#include "base/math/rect.h"

class TRenderer;
class TTexture;
struct VSceneQuadDraw;

// The drawing operations the scene graph uses: a frame, the 2-D and 3-D
// blocks and the display viewport. In the game it is the engine's renderer
// (VSceneRendererAdapter); tests record the calls.
class ISceneRenderer {
 public:
  virtual ~ISceneRenderer() = default;
  // Opens a frame on the screen; false when no frame can be drawn now.
  virtual bool BeginDraw() = 0;
  // Closes the frame and presents it.
  virtual void EndDraw() = 0;
  virtual bool Begin2d() = 0;
  virtual void End2d() = 0;
  virtual bool Begin3d() = 0;
  virtual void End3d() = 0;
  // Clips drawing to a rectangle in display pixels until the matching pop.
  virtual void PushDisplayViewport(const TRect& rect) = 0;
  virtual void PopDisplayViewport() = 0;
  // Draws one of the scene's rectangles, outlines or image quads; the quad is
  // textured with `texture` when it is set.
  virtual void DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) = 0;
  // The engine renderer behind the scene's drawing, for nodes that draw
  // meshes, text or into textures through it; null when there is none.
  virtual TRenderer* EngineRenderer() = 0;
};

// The scene graph's drawing over the engine's renderer.
class VSceneRendererAdapter : public ISceneRenderer {
 public:
  explicit VSceneRendererAdapter(TRenderer& renderer) : mRenderer(renderer) {}
  bool BeginDraw() override;
  void EndDraw() override;
  bool Begin2d() override;
  void End2d() override;
  bool Begin3d() override;
  void End3d() override;
  void PushDisplayViewport(const TRect& rect) override;
  void PopDisplayViewport() override;
  void DrawQuad(const VSceneQuadDraw& quad, const std::shared_ptr<TTexture>& texture) override;
  TRenderer* EngineRenderer() override { return &mRenderer; }

 private:
  TRenderer& mRenderer;
};
