// A sprite drawn through a deformed vertex grid on the memory display,
// compared with the picture tools/displayfixtures writes from the grid's
// strip rule, and grids that must draw nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/scene/mesh/mesh_renderable.h"
#include "framework/scene/nodes/v2d_node.h"
#include "scene_display_fixture.h"
#include "scene_pictures.h"

namespace {

// A 2-D node that draws its texture through its grid.
class GridSprite : public V2DNode, public IMeshRenderable {
 public:
  void OnEvent(const VSceneEvent& event, const VDrawSpec& state) override {
    if (!event.Is(SceneEventType::kDraw) || !event.renderer || !event.renderer->EngineRenderer()) return;
    RenderMesh(*event.renderer->EngineRenderer(), texture, state);
  }
  std::shared_ptr<TTexture> texture;
};

class MeshPictures : public SceneDisplayFixture {
 protected:
  // The renderer scenes' checker as a 4 x 4 texture.
  std::shared_ptr<TTexture> Checker() {
    const displayfixtures::Scene device = displayfixtures::ExpectedDeviceScene(displayfixtures::MeshGridScene());
    AddPng("checker.png", 4, 4, [&](int x, int y) { return device.texels[static_cast<size_t>(y * 4 + x)]; });
    return TTexture::Get(*context, "checker.png", 0);
  }
  // One frame with a 2-D block in which the node draws.
  void DrawFrame(VSceneNode& node) {
    FillBackground();
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    node.HandleEvent(DrawEvent(), VDrawSpec(), true);
    renderer->End2d();
    renderer->EndDraw(false);
  }
};

TEST_F(MeshPictures, ASpriteDrawnThroughADeformedGridMatchesItsReference) {
  const displayfixtures::MeshGridSetup setup;
  auto sprite = std::make_shared<GridSprite>();
  sprite->texture = Checker();
  ASSERT_TRUE(sprite->texture);
  sprite->SetSubdivisions(setup.subdivisions, setup.subdivisions);
  sprite->SetRect(TRect(static_cast<int32_t>(setup.rect[0]), static_cast<int32_t>(setup.rect[1]),
                        static_cast<int32_t>(setup.rect[2]), static_cast<int32_t>(setup.rect[3])));
  sprite->SetVertexPos(1, 1, TVec2(setup.movedCentre[0], setup.movedCentre[1]));
  sprite->SetPositionXY(setup.offset[0], setup.offset[1]);
  sprite->SetTint(setup.tint[0], setup.tint[1], setup.tint[2], 0);
  sprite->SetAlpha(setup.tint[3]);
  DrawFrame(*sprite);
  ExpectPicture(displayfixtures::MeshGridPictureName(), displayfixtures::MeshGridScene().tolerance);
}

// Grids without area, without a texture's surface or under a transform of
// NaN draw nothing and leave the display working.
TEST_F(MeshPictures, DegenerateGridsAndTransformsDrawNothing) {
  const struct {
    const char* name;
    int32_t h, v;
    float scale;
  } cases[] = {
      {"no grid", -1, -1, 1.0f},
      {"one column", 0, 4, 1.0f},
      {"one row", 4, 0, 1.0f},
      {"NaN transform", 2, 2, std::nanf("")},
      {"infinite transform", 2, 2, INFINITY},
  };
  for (const auto& c : cases) {
    auto sprite = std::make_shared<GridSprite>();
    sprite->texture = Checker();
    if (c.h >= 0) sprite->SetSubdivisions(c.h, c.v);
    sprite->SetRect(TRect(0, 0, 20, 20));
    sprite->GetDrawSpec()->transform.m[0][0] = c.scale;
    sprite->GetDrawSpec()->transform.m[1][1] = c.scale;
    DrawFrame(*sprite);
    const host::display::memory::Picture drawn = BackBuffer();
    for (uint32_t y = 0; y < kSide; ++y)
      for (uint32_t x = 0; x < kSide; ++x)
        ASSERT_EQ(drawn.At(x, y) & 0xFFFFFF, displayfixtures::BackgroundPixel(x, y) & 0xFFFFFF) << c.name;
  }
  // The display still draws afterwards.
  auto sprite = std::make_shared<GridSprite>();
  sprite->SetSubdivisions(1, 1);
  sprite->SetRect(TRect(0, 0, 20, 20));
  DrawFrame(*sprite);
  EXPECT_EQ(BackBuffer().At(10, 10), 0xFFFFFFFFu);
}

}  // namespace
