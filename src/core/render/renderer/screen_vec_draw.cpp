#include "core/render/renderer/screen_vec_draw.h"

#include <vector>

#include "core/render/content/content_renderer.h"
#include "core/render/content/tlv_mini_vec_draw.h"
#include "core/render/renderer/screen_lines.h"

namespace {

// The rasteriser's side of the renderer: its vertices are already in
// pixels, so it asks for no transforms (they answer identity) and draws no
// meshes.
class RasteriserScreen : public IContentRenderer {
 public:
  RasteriserScreen(TRenderer& renderer, std::function<TRect()> screenRect)
      : mRenderer(renderer), mScreenRect(std::move(screenRect)) {}

  TMatrix4 GetProjectionTransform() const override { return TMatrix4(); }
  TMatrix4 GetViewTransform() const override { return TMatrix4(); }
  TMatrix4 GetWorldTransform() const override { return TMatrix4(); }
  TRect GetScreenRect() const override { return mScreenRect(); }
  void DrawIndexedVertices(TPrimitiveType, std::span<const TLitVertex>, std::span<const uint16_t>) override {}
  void DrawVertices(TPrimitiveType type, std::span<const TScreenVertex> vertices) override {
    std::vector<TScreenPoint> points(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
      points[i] = {vertices[i].x, vertices[i].y, vertices[i].z, vertices[i].rhw, vertices[i].diffuse};
    }
    DrawScreenPrimitives(mRenderer, static_cast<int>(type), points);
  }
  // The renderer holds no texture selection of its own to clear.
  void ClearTexture() override {}

 private:
  TRenderer& mRenderer;
  std::function<TRect()> mScreenRect;
};

}  // namespace

TScreenVecDraw::TScreenVecDraw(TRenderer& renderer, std::function<TRect()> screenRect)
    : mScreen(std::make_unique<RasteriserScreen>(renderer, std::move(screenRect))),
      mDrawer(std::make_unique<TLvMiniVecDraw>(mScreen.get())) {}

TScreenVecDraw::~TScreenVecDraw() = default;
