#include "core/render/renderer/screen_vec_draw.h"

#include <vector>

#include "core/render/content/content_renderer.h"
#include "core/render/content/lv_mini_vec_draw.h"
#include "core/render/renderer/screen_lines.h"

namespace {

// The rasteriser's side of the renderer: its vertices are already in
// pixels, so it asks for no transforms (they answer identity) and draws no
// meshes.
class RasteriserScreen : public IContentRenderer {
 public:
  explicit RasteriserScreen(TRenderer& renderer) : mRenderer(renderer) {}

  TMatrix4 GetProjectionTransform() const override { return TMatrix4(); }
  TMatrix4 GetViewTransform() const override { return TMatrix4(); }
  TMatrix4 GetWorldTransform() const override { return TMatrix4(); }
  TRect GetScreenRect() const override { return RendererScreenRect(mRenderer); }
  void DrawIndexedVertices(TPrimitiveType, std::span<const TLitVertex>,
                           std::span<const uint16_t>) override {}
  void DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> vertices) override {
    // The points' memory is kept from one draw to the next: text draws
    // many small paths each frame.
    mPoints.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
      mPoints[i] = {vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].rhw,
                    vertices[i].diffuse};
    }
    DrawScreenPrimitives(mRenderer, static_cast<int>(type), mPoints);
  }
  void ClearTexture() override { ClearRendererTexture(mRenderer); }

 private:
  TRenderer& mRenderer;
  std::vector<TScreenPoint> mPoints;
};

}  // namespace

TScreenVecDraw::TScreenVecDraw(TRenderer& renderer)
    : mScreen(std::make_unique<RasteriserScreen>(renderer)),
      mDrawer(std::make_unique<TLvMiniVecDraw>(mScreen.get())) {}

TScreenVecDraw::~TScreenVecDraw() = default;
