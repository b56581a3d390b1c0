/*
 * Checks how TDxTextureData picks a surface size and pixel format, moves pixels in and out, and
 * copies itself to the screen or a texture. A test gets its object from NewData, with the flags
 * set before CreateSurface, then loads, locks or copies and compares the 0xAARRGGBB values read
 * back. The fixture's SetUp makes a renderer but opens no display, so a test that needs a real
 * surface calls OpenDisplay or UseMachine first. One test leaves that out on purpose to see what
 * happens without a device.
 */
#include "core/render/texture/dx_texture_data.h"

#include "host/display/caps.h"
#include "host/display/surface.h"
#include "texture_fixture.h"

namespace {

using host::display::PixelFormat;

class TDxTextureDataTest : public TextureFixture {
 protected:
  // The context hands out the base type, so ownership is released and taken up again under the
  // derived type. The cast is unchecked and relies on this context making TDxTextureData objects.
  std::unique_ptr<TDxTextureData> NewData(uint8_t flags) {
    std::unique_ptr<TTextureData> data = context->CreateTextureData();
    data->SetFlag(flags, true);
    return std::unique_ptr<TDxTextureData>(static_cast<TDxTextureData*>(data.release()));
  }
  // A 2x2 opaque red image with alpha.
  std::unique_ptr<TDxTextureData> RedSquare() {
    // Returns null when the surface or the load fails, which callers must assert on; a display has
    // to be open by then.
    std::unique_ptr<TDxTextureData> source = NewData(TTextureData::kTexPlainSurface | TTextureData::kTexAlpha);
    const uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
    if (!source->CreateSurface(2, 2, false) || !source->LoadPixels(2, 2, red)) return nullptr;
    return source;
  }
  // A machine whose device needs square textures, or whose desktop (and so
  // the windowed display) has 16 bits.
  void UseMachine(bool squareOnly, uint32_t depth, std::vector<PixelFormat> textureFormats = {}) {
    host::display::DisplayConfig machine = DefaultMachine();
    if (squareOnly)
      machine.adapters[0].devices3d[0].triTextureCaps |= host::display::texture_caps::kSquareOnly;
    // An empty list keeps the default machine's texture formats.
    if (!textureFormats.empty()) machine.adapters[0].textureFormats = std::move(textureFormats);
    machine.desktop.bitsPerPixel = depth;
    // The order matters: the renderer holds the display system it was built on, so it and its
    // context are rebuilt after Open, and the display is opened on the new renderer.
    Open(machine);
    MakeRenderer();
    OpenDisplay();
  }
};

// For a texture, 300 x 100 rounds up to 512 x 128 and then grows to 512 x 512. The padding is half
// of what is left over: (512 - 300) / 2 = 106 and (512 - 100) / 2 = 206. Width and Height still
// report the image, not the surface.
TEST_F(TDxTextureDataTest, SquareDevicesGetPaddedSquareTexturesButPlainSurfacesKeepTheirSize) {
  UseMachine(true, 32);
  struct Case {
    const char* label;
    uint8_t flags;
    uint32_t surfaceWidth, surfaceHeight;
    int32_t paddingX, paddingY;
  } cases[] = {
      {"texture", 0, 512, 512, 106, 206},
      {"plain surface", TTextureData::kTexPlainSurface, 300, 100, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TDxTextureData> data = NewData(c.flags);
    ASSERT_TRUE(data->CreateSurface(300, 100, true)) << c.label;
    ASSERT_TRUE(data->GetSurface()) << c.label;
    EXPECT_EQ(data->SurfaceWidth(), c.surfaceWidth) << c.label;
    EXPECT_EQ(data->SurfaceHeight(), c.surfaceHeight) << c.label;
    EXPECT_EQ(data->PaddingX(), c.paddingX) << c.label;
    EXPECT_EQ(data->PaddingY(), c.paddingY) << c.label;
    EXPECT_EQ(data->Width(), 300) << c.label;
    EXPECT_EQ(data->Height(), 100) << c.label;
  }
}

// No display is opened here, so neither kind gets a surface, yet a render target still reports
// success. Width and Height then give the rounded sizes, 300 to 512 and 100 to 128, not the
// requested ones.
TEST_F(TDxTextureDataTest, WithoutADeviceOnlyRenderTargetsSucceedAndSizesBecomePowersOfTwo) {
  // The zero is spelled as uint8_t because both elements of the list must have one type for it to
  // be deduced.
  for (uint8_t flags : {uint8_t{0}, TTextureData::kTexRenderTarget}) {
    std::unique_ptr<TDxTextureData> data = NewData(flags);
    EXPECT_EQ(data->CreateSurface(300, 100, true), flags == TTextureData::kTexRenderTarget);
    EXPECT_FALSE(data->GetSurface());
    EXPECT_EQ(data->Width(), 512);
    EXPECT_EQ(data->Height(), 128);
  }
}

TEST_F(TDxTextureDataTest, AlphaPlainSurfacesOnSixteenBitsFallBackToFourBitsAChannel) {
  // The one texture format offered has no alpha bits, so the 4-4-4-4 masks below cannot have come
  // from this list.
  UseMachine(false, 16, {PixelFormat::kR5G6B5});
  std::unique_ptr<TDxTextureData> data =
      NewData(TTextureData::kTexPlainSurface | TTextureData::kTexAlpha);
  ASSERT_TRUE(data->CreateSurface(16, 16, true));
  ASSERT_TRUE(data->GetSurface());
  const host::display::PixelFormatDesc format = data->GetSurface()->GetPixelFormat();
  EXPECT_EQ(format.alphaMask, 0xF000u);
  EXPECT_EQ(format.redMask, 0x0F00u);
  EXPECT_EQ(format.greenMask, 0x00F0u);
  EXPECT_EQ(format.blueMask, 0x000Fu);
}

TEST_F(TDxTextureDataTest, LockingGivesSurfaceMemoryOrAConvertedCopy) {
  UseMachine(false, 16);
  std::unique_ptr<TDxTextureData> wide = NewData(TTextureData::kTexPlainSurface);
  ASSERT_TRUE(wide->CreateSurface(20, 4, true));
  ASSERT_EQ(wide->GetSurface()->Format(), PixelFormat::kR5G6B5);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(wide->Lock(&pixels, &pitch));
  // The pitch counts 32-bit pixels, not bytes.
  EXPECT_EQ(pitch, 20) << "the copy's rows are the surface width";
  pixels[0] = 0xFFFFFFFFu;
  pixels[1] = 0xFF0000FFu;
  wide->Unlock();
  // Unlock wrote the copy back in 16 bits, so a second Lock shows what survived. White keeps 5, 6
  // and 5 bits: 31 << 3 is 0xF8 and 63 << 2 is 0xFC. Alpha reads as 0xFF because the format stores
  // none.
  ASSERT_TRUE(wide->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFFF8FCF8u) << "5-bit 31 reads back as 248";
  EXPECT_EQ(pixels[1], 0xFF0000F8u);
  wide->Unlock();

  UseMachine(false, 32);
  std::unique_ptr<TDxTextureData> argb = NewData(TTextureData::kTexAlpha);
  ASSERT_TRUE(argb->CreateSurface(20, 4, true));
  ASSERT_EQ(argb->GetSurface()->Format(), PixelFormat::kA8R8G8B8);
  ASSERT_TRUE(argb->Lock(&pixels, &pitch));
  // The surface's own pitch is in bytes, hence the division by four.
  EXPECT_EQ(pitch, argb->GetSurface()->Pitch() / 4);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pixels), argb->GetSurface()->Row(0)) << "locked in place";
  argb->Unlock();
}

TEST_F(TDxTextureDataTest, PixelsKeepAlphaOnlyOnAlphaSurfaces) {
  OpenDisplay();
  const uint32_t source[4] = {0x80112233u, 0x00445566u, 0xFF778899u, 0x12345678u};
  for (bool alpha : {false, true}) {
    std::unique_ptr<TDxTextureData> data =
        NewData(TTextureData::kTexPlainSurface | (alpha ? TTextureData::kTexAlpha : 0));
    ASSERT_TRUE(data->CreateSurface(2, 2, true));
    ASSERT_TRUE(data->LoadPixels(2, 2, source));
    uint32_t back[4] = {};
    ASSERT_TRUE(data->CopyPixels(2, 2, back));
    for (int i = 0; i < 4; ++i) {
      // Without the alpha flag a pixel reads back opaque: 0x00445566 becomes 0xFF445566.
      const uint32_t expected = alpha ? source[i] : (source[i] | 0xFF000000u);
      EXPECT_EQ(back[i], expected) << "alpha " << alpha << " pixel " << i;
    }
  }
}

TEST_F(TDxTextureDataTest, FillClearsALostSurfaceAfterRestoringIt) {
  OpenDisplay();
  std::unique_ptr<TDxTextureData> data =
      NewData(TTextureData::kTexPlainSurface | TTextureData::kTexAlpha);
  ASSERT_TRUE(data->CreateSurface(4, 4, false));
  const uint32_t white[16] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  ASSERT_TRUE(data->LoadPixels(4, 4, white));
  // Fill has to bring the surface back before it can clear it; IsLost answers DD_OK once the
  // surface is usable.
  data->GetSurface()->MarkLost();
  data->Fill();
  EXPECT_EQ(data->GetSurface()->IsLost(), host::display::Result::DD_OK);
  // Starts at 1 so that the zero expected below must come from the copy.
  uint32_t back[16] = {1};
  ASSERT_TRUE(data->CopyPixels(4, 4, back));
  EXPECT_EQ(back[0], 0u);
}

// Copies onto the screen scale by the display's active viewport scale, also
// for a game that is not embedded (where text keeps its size).
TEST_F(TDxTextureDataTest, CopiesToTheScreenScaleByTheActiveViewportScale) {
  OpenDisplay();
  std::unique_ptr<TDxTextureData> source = RedSquare();
  ASSERT_TRUE(source);
  renderer->Display().Context().SetActiveViewportScale(2.0f);
  // A null target means the screen. At scale 2 the 2 x 2 image covers pixels 0 to 3 on both axes,
  // so (3, 3) is red and (4, 4) is not.
  source->Blit(0, 0, nullptr, nullptr);
  const auto& back = renderer->Display().Context().GetBackBuffer();
  const std::vector<uint32_t> pixels = back->ReadArgb();
  EXPECT_EQ(pixels[3 * back->Width() + 3], 0xFFFF0000u);
  EXPECT_NE(pixels[4 * back->Width() + 4], 0xFFFF0000u);
}

TEST_F(TDxTextureDataTest, CopiesToATextureIgnoreTheViewportScale) {
  OpenDisplay();
  std::unique_ptr<TDxTextureData> source = RedSquare();
  ASSERT_TRUE(source);
  std::shared_ptr<TTexture> target = TTexture::CreateRenderTarget(*context, 8, 8, true);
  ASSERT_TRUE(target);
  DisplayPlacement placement;
  placement.viewportScale = 2.0f;
  renderer->Display().Context().SetPlacement(placement);
  // Unscaled, the copy covers pixels 4 and 5 on both axes; at scale 2 it would reach past them,
  // and (6, 6) would not still be zero.
  source->Blit(4, 4, nullptr, target);
  const std::vector<uint32_t> pixels = target->GetSurface()->ReadArgb();
  const uint32_t pitch = target->GetSurface()->Width();
  EXPECT_EQ(pixels[4 * pitch + 4], 0xFFFF0000u);
  EXPECT_EQ(pixels[5 * pitch + 5], 0xFFFF0000u);
  EXPECT_EQ(pixels[6 * pitch + 6], 0u);
}

}  // namespace
