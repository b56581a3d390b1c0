/*
 * Checks drawing into textures through the renderer: BeginRenderTarget opens a frame of its own
 * with the texture's size as the screen, and EndRenderTarget copies the result into the texture
 * and brings the display's screen rectangle back. The tests read the texture's pixels afterwards,
 * so they see the copy and what the mode did to alpha. Injected device faults drive the refusals
 * and the copy by hand. Viewport scale and blend states are checked as well, since both have to
 * return to their usual values once a target ends.
 */
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "host/display/caps.h"
#include "renderer_fixture.h"

namespace {

using host::display::DeviceCall;
using host::display::PixelFormat;
using host::display::Result;

class RenderTargetTest : public RendererFixture {
 protected:
  // The fill matters to the tests: pixels that the copy does not reach still show it, so a value
  // left over tells where the copy ended.
  TRenderTargetImage Texture(uint32_t w, uint32_t h, uint32_t fill) {
    TRenderTargetImage t;
    renderer->Display().Context().GetDirectDraw()->CreateSurface(
        {w, h, PixelFormat::kA8R8G8B8, host::display::surface_caps::kTexture}, t.surface);
    t.surface->ColorFill(nullptr, fill);
    t.width = w;
    t.height = h;
    t.alpha = true;
    return t;
  }
  uint32_t TexturePixel(const TRenderTargetImage& t, uint32_t x, uint32_t y) {
    // Rows are found with the surface's width, which may be larger than the width of the image
    // held in it.
    return t.surface->ReadArgb()[static_cast<size_t>(y) * t.surface->Width() + x];
  }
  TRect Screen() {
    TRect r;
    renderer->GetScreenRect(r);
    return r;
  }
};

TEST_F(RenderTargetTest, ATargetLargerThanTheDisplayGetsTheDisplaysArea) {
  OpenRenderer(640, 480);
  auto texture = Texture(1024, 1024, 0x80000000u);
  ASSERT_TRUE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kOpaque));
  EXPECT_TRUE(renderer->IsDrawing());
  EXPECT_EQ(Screen(), TRect(0, 0, 1024, 1024));
  renderer->FillRect(TRect(0, 0, 1024, 1024), TColorF(1, 1, 1, 1));
  renderer->EndRenderTarget();
  EXPECT_FALSE(renderer->IsDrawing());
  EXPECT_EQ(Screen(), TRect(0, 0, 640, 480));
  // Drawing happens on the 640x480 display, so (639, 479) is the last pixel that can be copied. At
  // x = 640 the fill 0x80000000 keeps its black, and its alpha goes from 80 to FF.
  EXPECT_EQ(TexturePixel(texture, 639, 479), 0xFFFFFFFFu);
  EXPECT_EQ(TexturePixel(texture, 640, 0), 0xFF000000u) << "outside the copy, made opaque";
}

TEST_F(RenderTargetTest, AFailedBlitFallsBackToTheCopyByHand) {
  OpenRenderer(64, 64);
  auto texture = Texture(16, 16, 0);
  ASSERT_TRUE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kColourPass));
  renderer->FillRect(TRect(0, 0, 8, 16), TColorF(0, 1, 0, 1));
  // Armed after the fill, so the fault meets the blits of EndRenderTarget and cannot spoil the
  // drawing that the test looks for.
  mSystem->Faults().Inject(DeviceCall::Blt, Result::DDERR_SURFACEBUSY, 2);
  const uint32_t locks = mSystem->Faults().CallCount(DeviceCall::Lock);
  renderer->EndRenderTarget();
  // The copy by hand has to lock surfaces to reach their pixels, so a higher lock count shows that
  // this path was taken.
  EXPECT_GT(mSystem->Faults().CallCount(DeviceCall::Lock), locks);
  // Column 7 is the last one of a fill whose right edge is 8. The texture began with alpha 0, so
  // FF also shows that the copy wrote alpha.
  EXPECT_EQ(TexturePixel(texture, 7, 15), 0xFF00FF00u);
}

TEST_F(RenderTargetTest, RefusalsLeaveNothingOpen) {
  OpenRenderer(64, 64);
  auto texture = Texture(16, 16, 0);
  EXPECT_FALSE(renderer->BeginRenderTarget(TRenderTargetImage{}, TRenderTargetMode::kOpaque));

  ASSERT_TRUE(renderer->BeginDraw(false));
  EXPECT_FALSE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kOpaque)) << "a frame is open";
  // The frame is closed here so that the next refusals come from the injected faults and not from
  // the open frame.
  renderer->EndDraw(false);

  mSystem->Faults().Inject(DeviceCall::BeginScene, Result::E_FAIL);
  EXPECT_FALSE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kOpaque));
  EXPECT_FALSE(renderer->IsDrawing());
  // A failed begin must put the display's rectangle back; otherwise later drawing would be cut to
  // 16x16.
  EXPECT_EQ(Screen(), TRect(0, 0, 64, 64));

  mSystem->Faults().Inject(DeviceCall::Blt, Result::DDERR_SURFACELOST);
  EXPECT_FALSE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kOverImage));
  EXPECT_TRUE(Logged("BeginRenderTarget failed because of the above DX error."));
  EXPECT_EQ(Screen(), TRect(0, 0, 64, 64));

  // A texture without a surface reaching the display marks it broken.
  EXPECT_FALSE(renderer->Display().BeginRenderTarget(TRenderTargetImage{}, TRenderTargetMode::kOpaque));
  // This check comes last because it leaves the display marked as broken.
  EXPECT_TRUE(renderer->Display().IsDirectXBroken());
}

// A viewport scale set over the configured one (the "viewportscale"
// setting) scales the device viewport until a render target ends or a new
// placement comes; both bring the configured scale back.
TEST_F(RenderTargetTest, AnOverriddenViewportScaleLastsUntilATargetEndsOrANewPlacement) {
  OpenRenderer(320, 240);
  TDXContext& context = renderer->Display().Context();
  // Sets the same 100x100 rectangle again on each call and reads back what reached the device, so
  // a difference between two results comes from the scale alone.
  auto deviceViewport = [&] {
    renderer->SetViewport(TRect(10, 10, 110, 110));
    host::display::raster::Viewport v;
    Device().GetViewport(v);
    return TRect(static_cast<int32_t>(v.x), static_cast<int32_t>(v.y),
                 static_cast<int32_t>(v.x + v.width), static_cast<int32_t>(v.y + v.height));
  };
  DisplayPlacement placement;
  placement.viewportScale = 1.5f;
  context.SetPlacement(placement);
  // 10 x 1.5 = 15 and 110 x 1.5 = 165: position and size are both scaled.
  EXPECT_EQ(deviceViewport(), TRect(15, 15, 165, 165));
  context.SetActiveViewportScale(2.0f);
  // The override is kept apart from the placement, which is what allows the configured 1.5 to come
  // back later.
  EXPECT_EQ(context.Placement().viewportScale, 1.5f);
  EXPECT_EQ(deviceViewport(), TRect(20, 20, 220, 220));

  auto texture = Texture(16, 16, 0);
  ASSERT_TRUE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kOpaque));
  EXPECT_EQ(renderer->Display().ActiveViewportScale(), 1.0f)
      << "drawing into a texture is never scaled";
  renderer->EndRenderTarget();
  // The scale returns to the configured 1.5, not to the override of 2 that was active when the
  // target began.
  EXPECT_EQ(renderer->Display().ActiveViewportScale(), 1.5f);
  EXPECT_EQ(deviceViewport(), TRect(15, 15, 165, 165));

  context.SetActiveViewportScale(2.0f);
  context.SetPlacement(DisplayPlacement{});
  EXPECT_EQ(renderer->Display().ActiveViewportScale(), 1.0f);
  EXPECT_EQ(deviceViewport(), TRect(10, 10, 110, 110));
}

TEST_F(RenderTargetTest, TheAlphaPassUsesItsOwnBlendStates) {
  OpenRenderer(64, 64);
  renderer->SetRenderHint("new_render_blend", "1");
  auto texture = Texture(16, 16, 0);
  ASSERT_TRUE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kAlphaPass));
  ASSERT_TRUE(renderer->Begin2d());
  // With the hint on, fills in the alpha pass add to what is there instead of covering it.
  EXPECT_EQ(RenderState(host::display::raster::RenderState::DESTBLEND), static_cast<uint32_t>(host::display::raster::Blend::ONE));
  // A fill in the alpha pass draws its alpha as grey.
  renderer->FillRect(TRect(0, 0, 4, 4), TColorF(1, 0, 0, 0.5f));
  renderer->End2d();
  renderer->EndRenderTarget();
  // Alpha 0.5 is 127.5 of 255, cut to 7F. It is drawn as a grey level, and the end of the pass
  // moves that level into the texture's alpha.
  EXPECT_EQ(TexturePixel(texture, 0, 0) >> 24, 0x7Fu);
  // The fill ends before column and row 4, so this pixel stays black in the pass and gets alpha 0.
  EXPECT_EQ(TexturePixel(texture, 4, 4) >> 24, 0u);
  // Normal blending must get its own factors again after the target, or later drawing would go on
  // adding.
  renderer->SetBlendMode(TBlendMode::kBlendNormal);
  EXPECT_EQ(RenderState(host::display::raster::RenderState::DESTBLEND), static_cast<uint32_t>(host::display::raster::Blend::INVSRCALPHA));
}

}  // namespace

namespace {

// A texture made for drawing into: an alpha pass over it writes the grey
// levels into its alpha through TTexture's own pixels; a simple texture
// is refused.
TEST_F(RenderTargetTest, TexturesAreDrawnIntoThroughTheirImages) {
  OpenRenderer(64, 64);
  auto context = TTextureContext::Create(*renderer, settings, nullptr);
  auto texture = TTexture::CreateRenderTarget(*context, 16, 16, true);
  ASSERT_TRUE(texture);
  // The texture starts opaque blue. After the pass its right half must have alpha 0 with the blue
  // kept, which shows that undrawn pixels are written too and that colour is left alone.
  renderer->FillRect(TRect(0, 0, 16, 16), TColorF(0, 0, 1, 1), texture);
  ASSERT_TRUE(renderer->BeginRenderTarget(texture, TRenderTargetMode::kAlphaPass));
  ASSERT_TRUE(renderer->Begin2d());
  renderer->FillRect(TRect(0, 0, 8, 16), TColorF(0, 0, 0, 1.0f));
  renderer->End2d();
  renderer->EndRenderTarget();
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(texture->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFF0000FFu);
  // The pitch is used as a step over 32-bit pixels here, not as a byte count.
  EXPECT_EQ(pixels[15 * pitch + 15], 0x000000FFu);
  texture->Unlock();
  context.reset();
}

}  // namespace
