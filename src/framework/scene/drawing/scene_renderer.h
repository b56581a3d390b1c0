#pragma once

#include <cstdint>
#include <memory>

#include "base/math/color_f.h"
#include "base/math/matrix4.h"
#include "base/math/rect.h"
#include "core/render/display/light_desc.h"
#include "core/render/display/render_modes.h"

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

  // The states of a scene window's pass. They do nothing by default, so
  // that renderers that only record drawing need not implement them.
  // The ambient light colour of lit drawing.
  virtual void SetAmbientLight(const TColorF& colour) { (void)colour; }
  // Switches light `index` on with `light`, or off when null.
  virtual void SetLight(uint32_t index, const TLightDesc* light) {
    (void)index;
    (void)light;
  }
  // The view transform and a perspective projection whose aspect follows
  // the current display viewport.
  virtual void SetCamera(const TMatrix4& view, float nearPlane, float farPlane, float fieldOfView) {
    (void)view;
    (void)nearPlane;
    (void)farPlane;
    (void)fieldOfView;
  }
  // Depth test and depth writes together.
  virtual void SetDepthBuffer(bool on) { (void)on; }
  // Fills a rectangle relative to the display viewport, opaque, outside
  // any block's state (a window's flat background before a 3-D block).
  virtual void FillViewportRect(const TRect& rect, const TColorF& colour) {
    (void)rect;
    (void)colour;
  }
  // Drawing into a texture instead of the screen; refused (false) while a
  // frame or another target is open, or for a texture that cannot be drawn
  // into.
  virtual bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, TRenderTargetMode mode) {
    (void)target;
    (void)mode;
    return false;
  }
  virtual void EndRenderTarget() {}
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
  void SetAmbientLight(const TColorF& colour) override;
  void SetLight(uint32_t index, const TLightDesc* light) override;
  void SetCamera(const TMatrix4& view, float nearPlane, float farPlane, float fieldOfView) override;
  void SetDepthBuffer(bool on) override;
  void FillViewportRect(const TRect& rect, const TColorF& colour) override;
  bool BeginRenderTarget(const std::shared_ptr<TTexture>& target, TRenderTargetMode mode) override;
  void EndRenderTarget() override;

 private:
  TRenderer& mRenderer;
};
