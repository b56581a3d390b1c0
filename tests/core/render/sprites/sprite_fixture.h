#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "../texture/texture_fixture.h"
#include "core/render/sprites/sprite_context.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"

// Sprites on a 64 x 64 memory display, with textures from image files the
// test makes, and frames read back from the back buffer.
class SpriteFixture : public TextureFixture {
 protected:
  static constexpr int32_t kWidth = 64;
  static constexpr int32_t kHeight = 64;
  static constexpr uint32_t kBackground = 0xFF000000;

  void SetUp() override {
    TextureFixture::SetUp();
    OpenDisplay(kWidth, kHeight);
    renderer->SetViewport(TRect(0, 0, kWidth, kHeight));
    sprites = TSpriteContext::Create(*renderer, fonts, settings, context);
  }
  void TearDown() override {
    sprites.reset();
    TextureFixture::TearDown();
  }

  // A texture of one colour, w x h pixels.
  std::shared_ptr<TTexture> Solid(int w, int h, uint32_t argb) {
    const std::string name = "solid" + std::to_string(++mFileCount) + ".png";
    AddSolidPng(name, w, h, argb);
    return TTexture::Get(*context, name.c_str(), 0);
  }
  std::shared_ptr<TTexture> Picture(int w, int h, const PixelAt& pixel) {
    const std::string name = "picture" + std::to_string(++mFileCount) + ".png";
    AddPng(name, w, h, pixel);
    return TTexture::Get(*context, name.c_str(), 0);
  }

  // One frame on black: `draw` runs inside a 2-D block.
  void Frame(const std::function<void()>& draw) {
    ASSERT_TRUE(renderer->BeginDraw(false));
    renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColorF(0, 0, 0, 1));
    ASSERT_TRUE(renderer->Begin2d());
    draw();
    renderer->End2d();
    renderer->EndDraw(false);
  }
  // The box of every pixel of the last frame that is not background.
  TRect InkBox() {
    TRect box(1 << 20, 1 << 20, -1, -1);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (BackBufferPixel(x, y) != kBackground) box.Union(box, TRect(x, y, x + 1, y + 1));
      }
    }
    return box;
  }

  TFontCache fonts{DefaultFontImage()};
  std::unique_ptr<TSpriteContext> sprites;

 private:
  int mFileCount = 0;
};
