// Panels drawn on the memory display and compared with reference pictures.
#include <gtest/gtest.h>

#include "../widget_fixture.h"
#include "core/render/texture/texture.h"
#include "framework/widgets/drawing/ui_sprite.h"

namespace {

class PanelPictures : public WidgetTest {
 protected:
  void TearDown() override {
    lua_setgcthreshold(lua.get(), 0);
    WidgetTest::TearDown();
  }
  std::shared_ptr<VUISprite> Panel(const std::string& description,
                                   const std::shared_ptr<TTexture>& image) {
    auto sprite =
        std::static_pointer_cast<VUISprite>(VSceneNode::CreateFromFactory(&VUISprite::Create));
    root->AddChild(sprite);
    const auto table = Table(lua.get(), description);
    sprite->ReadDescription(*table);
    sprite->OnAddedToScene(*table);
    sprite->SetTexture(image);
    return sprite;
  }
  LuaWorld lua;
};

// A 24 x 24 panel image: a dark frame with a light bevel 6 pixels wide, its
// corners cut, around a flat blue centre.
uint32_t PanelTexel(int x, int y) {
  const int edge = std::min(std::min(x, y), std::min(23 - x, 23 - y));
  if (std::min(x, 23 - x) + std::min(y, 23 - y) < 3) return 0x00000000u;
  if (edge == 0) return 0xFF101830u;
  if (edge < 3) return 0xFFC8D8F0u;
  if (edge < 6) return 0xFF5070B0u;
  return 0xFF304C88u;
}

TEST_F(PanelPictures, NineSlicePanelAtThreeSizes) {
  AddPng("panel.png", 24, 24, [](int x, int y) { return PanelTexel(x, y); });
  const auto image = TTexture::Get(*context, "panel.png", 0);
  ASSERT_TRUE(image);
  const char* const margins = "dosplit9 = true, split9 = {6, 6, 6, 6}, ";
  Panel(std::string("{") + margins + "x = 40, y = 40, w = 48, h = 36}", image);
  Panel(std::string("{") + margins + "x = 190, y = 50, w = 180, h = 64}", image);
  Panel(std::string("{") + margins +
            "x = 160, y = 170, w = 280, h = 100, border = {{1, 0.8, 0.2, 1}, 2, false}}",
        image);
  // Narrower than its margins: the corners shrink and show their outer part.
  Panel(std::string("{") + margins + "x = 40, y = 110, w = 8, h = 40}", image);
  DrawScene();
  ExpectPicture("nine_slice_panels.png");
}

}  // namespace
