// Text labels drawn on the memory display: outlined and shadowed text
// against a reference picture, and the ways of drawing the same text giving
// the same pixels.
#include <gtest/gtest.h>

#include "core/render/sprites/text_sprite.h"
#include "core/render/text/text_layout.h"

#include "../widget_fixture.h"
#include "framework/widgets/drawing/ui_sprite.h"
#include "framework/widgets/text/sprite_text.h"

namespace {

class TextPictures : public WidgetTest {
 protected:
  void TearDown() override {
    lua_setgcthreshold(lua.get(), 0);
    WidgetTest::TearDown();
  }
  std::shared_ptr<VSceneNode> Make(VSceneNode::Factory factory, const std::string& description) {
    auto node = VSceneNode::CreateFromFactory(factory);
    root->AddChild(node);
    const auto table = Table(lua.get(), description);
    node->ReadDescription(*table);
    node->OnAddedToScene(*table);
    return node;
  }
  // Renders what is queued (texture renders may use the back buffer as their
  // scratch), then draws the frame on a cleared back buffer.
  std::vector<uint32_t> DrawnPixels() {
    RunTasks();
    ClearBackBuffer();
    DrawScene();
    std::vector<uint32_t> pixels = renderer->Display().Context().GetBackBuffer()->ReadArgb();
    for (uint32_t& p : pixels) p &= 0xFFFFFFu;
    return pixels;
  }
  void Clear() {
    root->RemoveAllChildren();
    ClearBackBuffer();
  }
  void ClearBackBuffer() {
    ASSERT_TRUE(renderer->BeginDraw(false));
    ASSERT_TRUE(renderer->Begin2d());
    renderer->FillRect(TRect(0, 0, 320, 240), TColorF(0, 0, 0, 1));
    renderer->End2d();
    renderer->EndDraw(false);
  }
  // The largest difference of one channel between two drawings.
  static int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; worst < 256 && i < a.size(); ++i)
      for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                         static_cast<int>((b[i] >> shift) & 0xFF)));
    return worst;
  }
  LuaWorld lua;
};

const char* const kOutlined = "{x = 160, y = 60, w = 300, h = 50, font = {'', 36, {1, 1, 1, 1}}, "
                              "outline = {{0.9, 0.3, 0.1, 1}, 2},"
                              " label = '#Outlined'}";
const char* const kShadowed = "{x = 160, y = 140, w = 300, h = 50, font = {'', 36, {1, 0.9, 0.5, "
                              "1}}, shadow = {{0, 0, 0, 0.8}, 3, 3},"
                              " label = '#Shadowed'}";

TEST_F(TextPictures, OutlinedAndShadowedText) {
  Make(&VUISprite::Create,
       "{x = 160, y = 120, w = 320, h = 240, bgcolor = {0.3, 0.45, 0.6, 1}}");
  Make(&VSpriteText::Create, kOutlined);
  Make(&VSpriteText::Create, kShadowed);
  Make(&VSpriteText::Create, "{x = 160, y = 205, w = 300, h = 40, font = {'', 22, {0.1, 0.1, "
                                  "0.2, 1}}, bold = true, italic = true,"
                                  " label = '#Bold and italic'}");
  DrawnPixels();
  ExpectPicture("outlined_shadowed_text.png");
}

TEST_F(TextPictures, RenderToTextureGivesTheDirectPixels) {
  for (const char* description : {kOutlined, kShadowed}) {
    Clear();
    Make(&VSpriteText::Create, description);
    const std::vector<uint32_t> direct = DrawnPixels();
    Clear();
    auto label = VSpriteText::CastFrom(Make(&VSpriteText::Create, description));
    label->SetRenderToTexture(true);
    const std::vector<uint32_t> cached = DrawnPixels();
    ASSERT_TRUE(label->GetRenderTexture()) << description;
    // The texture is blended once where the glyphs are blended pass by
    // pass, so the soft edges differ a little; a glyph out of place by one
    // pixel would differ by far more.
    EXPECT_LE(Worst(direct, cached), 64) << description;
  }
}

TEST_F(TextPictures, FitGivesThePixelsOfTheHeightItChose) {
  auto fitted = VSpriteText::CastFrom(
      Make(&VSpriteText::Create,
           "{x = 160, y = 60, w = 120, h = 60, fit = true, font = {'', 48, {1, 1, 1, 1}},"
           " label = '#Fitted text'}"));
  const std::vector<uint32_t> fit = DrawnPixels();
  const int32_t chosen = fitted->GetTextSprite()->Layout().GetFontSize();
  EXPECT_LT(chosen, 48);
  Clear();
  Make(&VSpriteText::Create, "{x = 160, y = 60, w = 120, h = 60, font = {'', " +
                                      std::to_string(chosen) +
                                      ", {1, 1, 1, 1}}, label = '#Fitted text'}");
  EXPECT_EQ(Worst(fit, DrawnPixels()), 0);
}

}  // namespace
