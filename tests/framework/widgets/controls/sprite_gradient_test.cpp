#include "framework/widgets/controls/sprite_gradient.h"

#include <gtest/gtest.h>

#include <functional>

#include "../controls_fixture.h"
#include "base/math/color_f.h"
#include "core/render/texture/texture.h"
#include "framework/core/services/color_conversion.h"

namespace {

uint32_t Packed(const TColorRGBA& c) { return TColorF(c.r, c.g, c.b, 1.0f).ToColor().Value(); }

class SpriteGradientTest : public ControlsTest {
 protected:
  std::shared_ptr<VSpriteGradient> Gradient() { return Find<VSpriteGradient>("gradient"); }
  // The texture's pixels against the colour the model gives for each one.
  void ExpectPixels(const std::string& keys,
                    const std::function<uint32_t(float fx, float fy)>& expected) {
    Declare("SpriteGradient{ name = 'gradient', x = 100, y = 100, " + keys + " },");
    ASSERT_TRUE(Gradient());
    const std::shared_ptr<TTexture> texture = Gradient()->GetTexture();
    ASSERT_TRUE(texture) << keys;
    const int32_t w = texture->GetWidth();
    const int32_t h = texture->GetHeight();
    EXPECT_EQ(w, Gradient()->GetWidth());
    EXPECT_EQ(h, Gradient()->GetHeight());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(texture->Lock(&pixels, &pitch));
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t want = expected(static_cast<float>(x) / static_cast<float>(w),
                                       static_cast<float>(y) / static_cast<float>(h));
        const uint32_t got = pixels[static_cast<size_t>(y) * pitch + x];
        if (got != want && ++wrong < 4)
          ADD_FAILURE() << keys << " at " << x << "," << y << std::hex << ": " << got << " want "
                        << want;
      }
    }
    texture->Unlock();
    Gradient()->GetParent()->RemoveChild(Gradient());
  }
};

TEST_F(SpriteGradientTest, PixelsAreTheModelsColoursAtTheirPlaces) {
  // A hue strip at full saturation and value.
  ExpectPixels("w = 64, h = 8, hmode = 1, vmode = 0, const1 = 1, const2 = 1",
               [](float fx, float) { return Packed(RGBFromHSV(fx, 1, 1, 1)); });
  // Saturation across, value down, at hue 0.5; and the value falling.
  ExpectPixels("w = 32, h = 32, hmode = 2, vmode = 4, const1 = 0.5",
               [](float fx, float fy) { return Packed(RGBFromHSV(0.5f, fx, fy, 1)); });
  ExpectPixels("w = 32, h = 32, hmode = 2, vmode = 4, const1 = 0.5, vrange = { 1, 0 }",
               [](float fx, float fy) { return Packed(RGBFromHSV(0.5f, fx, 1 - fy, 1)); });
  // No axis: one colour.
  ExpectPixels("w = 16, h = 16, const1 = 0.7, const2 = 0.4",
               [](float, float) { return Packed(RGBFromHSV(0.7f, 0.4f, 0.4f, 1)); });
  // Lightness makes it HSL; the horizontal axis wins the third component.
  ExpectPixels("w = 40, h = 10, hmode = 3, vmode = 0, const1 = 0.3, const2 = 0.6",
               [](float fx, float) { return Packed(RGBFromHSL(0.3f, 0.6f, fx, 1)); });
  ExpectPixels("w = 40, h = 10, hmode = 3, vmode = 4, const1 = 0.3, const2 = 0.6",
               [](float fx, float) { return Packed(RGBFromHSL(0.3f, 0.6f, fx, 1)); });
  ExpectPixels("w = 20, h = 20, hmode = 4, vmode = 3, const1 = 0.1, const2 = 0.9",
               [](float fx, float) { return Packed(RGBFromHSL(0.1f, 0.9f, fx, 1)); });
  // Negative values take the constants in order: the first replaced
  // component const1, every later one const2.
  ExpectPixels("w = 40, h = 4, hmode = 1, const1 = 0.2, const2 = 0.8, hrange = { -0.5, 0.5 }",
               [](float fx, float) {
                 const float hue = -0.5f + fx;
                 return hue < 0 ? Packed(RGBFromHSV(0.2f, 0.8f, 0.8f, 1))
                                : Packed(RGBFromHSV(hue, 0.2f, 0.8f, 1));
               });
}

TEST_F(SpriteGradientTest, TheTextureFollowsTheSizeAndComesBackAfterARestore) {
  Declare("SpriteGradient{ name = 'gradient', w = 8, h = 8, hmode = 1, const1 = 1, const2 = 1 },");
  Publish(L(), "gGradient", *Gradient());
  const std::shared_ptr<TTexture> first = Gradient()->GetTexture();
  ASSERT_TRUE(first);
  // "hmode" = 1 is a fill mode, not a height measured from the far edge.
  EXPECT_EQ(first->GetHeight(), 8);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // The same size again draws nothing: a mark in the texture survives.
  ASSERT_TRUE(first->Lock(&pixels, &pitch));
  pixels[0] = 0xFF123456u;
  first->Unlock();
  Gradient()->SetSize(8, 8);
  ASSERT_TRUE(first->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFF123456u);
  first->Unlock();
  // The restore draws it again.
  RunRestoreTasks();
  ASSERT_TRUE(first->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], Packed(RGBFromHSV(0, 1, 1, 1)));
  first->Unlock();
  // Lua changes the modes; a new size gets a new texture; no size, none.
  EXPECT_EQ(
      Run("gGradient.SetFillModes(0, 0) gGradient.SetConstants(0, 0) gGradient.SetSize(12, 4)"),
      "");
  ASSERT_TRUE(Gradient()->GetTexture());
  EXPECT_NE(Gradient()->GetTexture(), first);
  EXPECT_EQ(Gradient()->GetTexture()->GetWidth(), 12);
  EXPECT_EQ(Run("gGradient.SetSize(0, 4)"), "");
  EXPECT_FALSE(Gradient()->GetTexture());
  RunRestoreTasks();
  EXPECT_FALSE(Gradient()->GetTexture());
}

}  // namespace
