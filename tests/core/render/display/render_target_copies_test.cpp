/*
 * Checks the copies that carry a finished back buffer into a render-target texture: packed
 * channels brought up to bytes, colour copied by hand, grey levels turned into alpha, and alpha
 * forced to opaque. The copy tests fill small off-screen surfaces with one flat colour, run a copy
 * and read the texture back as ARGB. The device made in SetUp supplies those surfaces, so it has
 * to exist before Make or Texture is called.
 */
#include "core/render/display/render_target_copies.h"

#include "display_fixture.h"
#include "host/display/caps.h"

namespace {

using host::display::PixelFormat;
using host::display::Surface;

class RenderTargetCopies : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    ASSERT_EQ(mSystem->CreateDevice(0, mDevice), host::display::Result::DD_OK);
  }
  std::shared_ptr<Surface> Make(uint32_t w, uint32_t h, PixelFormat format, uint32_t fill) {
    std::shared_ptr<Surface> s;
    mDevice->CreateSurface({w, h, format, host::display::surface_caps::kOffscreenPlain}, s);
    s->ColorFill(nullptr, fill);
    return s;
  }
  TRenderTargetImage Texture(uint32_t w, uint32_t h, bool alpha, uint32_t fill) {
    TRenderTargetImage t;
    t.surface = Make(w, h, alpha ? PixelFormat::kA8R8G8B8 : PixelFormat::kX8R8G8B8, fill);
    t.width = w;
    t.height = h;
    t.alpha = alpha;
    return t;
  }
  std::unique_ptr<host::display::DisplayDevice> mDevice;
};

TEST_F(RenderTargetCopies, ChannelsComeOutAtTheTopOfTheByte) {
  // Five set bits come out as 0xF8, not 0xFF: the channel is shifted to the top of the byte and
  // the low bits stay zero.
  EXPECT_EQ(ExtractChannel(0xF800, 0xF800), 0xF8);
  EXPECT_EQ(ExtractChannel(0x07E0, 0x07E0), 0xFC);
  EXPECT_EQ(ExtractChannel(0x001F, 0x001F), 0xF8);
  EXPECT_EQ(ExtractChannel(0x00AB0000, 0x00FF0000), 0xAB);
  EXPECT_EQ(ExtractChannel(0x0F00, 0x0F00), 0xF0);
}

TEST_F(RenderTargetCopies, AHandCopyOfA16BitBackBufferIsCutToTheTextureAndOpaque) {
  auto back = Make(8, 8, PixelFormat::kR5G6B5, 0xFFFF);
  auto texture = Texture(4, 4, true, 0x10203040);
  CopyRenderTargetByHand(*back, texture, TRect(0, 0, 8, 8), mErrors);
  // White in 5-6-5 gives F8, FC and F8, and alpha is FF in place of the 0x10 fill. The 8x8 area
  // has to be cut to 4x4, or rows would run past the texture.
  for (uint32_t p : texture.surface->ReadArgb()) EXPECT_EQ(p, 0xFFF8FCF8u);
}

TEST_F(RenderTargetCopies, TheAlphaPassTurnsGreyLevelsIntoAlpha) {
  struct Case {
    PixelFormat back;
    uint32_t backPixel;
    uint32_t alpha;
  } cases[] = {{PixelFormat::kX8R8G8B8, 0xFFFFFF, 0xFF},
               {PixelFormat::kX8R8G8B8, 0x000000, 0x00},
               {PixelFormat::kX8R8G8B8, 0x00000080, 0x80},  // the first byte of the pixel
               {PixelFormat::kR5G6B5, 0xFFFF, 0xF8},
               {PixelFormat::kR5G6B5, 0x0000, 0x00}};
  for (const Case& c : cases) {
    auto back = Make(4, 4, c.back, c.backPixel);
    auto texture = Texture(4, 4, true, 0x11223344);
    CopyRenderTargetAlpha(*back, texture);
    // The colour 0x223344 must survive, as the pass may replace just the top byte.
    EXPECT_EQ(texture.surface->ReadArgb()[0], c.alpha << 24 | 0x223344u) << std::hex << c.backPixel;
  }
}

TEST_F(RenderTargetCopies, TexturesWithoutAlphaAreLeftAlone) {
  auto back = Make(4, 4, PixelFormat::kX8R8G8B8, 0xFFFFFF);
  auto texture = Texture(4, 4, true, 0x00123456);
  texture.alpha = false;
  CopyRenderTargetAlpha(*back, texture);
  MakeRenderTargetOpaque(texture);
  EXPECT_EQ(texture.surface->ReadArgb()[0], 0x00123456u);
  // The surface has an alpha format throughout, so the flag alone decides whether the image is
  // touched.
  texture.alpha = true;
  MakeRenderTargetOpaque(texture);
  EXPECT_EQ(texture.surface->ReadArgb()[0], 0xFF123456u);
}

}  // namespace
