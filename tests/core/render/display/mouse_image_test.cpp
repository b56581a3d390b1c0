/*
 * Checks the software mouse cursor at two levels. The MouseRuns tests turn small pictures into
 * runs of visible pixels, by alpha or by colour key, and blend them into raw 32-bit and 16-bit
 * memory to pin the exact rounding and clipping. The SoftwareCursorTest then goes through a whole
 * TDXContext and compares the presented frame with the back buffer.
 */
#include "core/render/display/mouse_image.h"

#include <cstring>

#include "core/render/display/directx.h"
#include "display_fixture.h"

using host::display::DescribeFormat;
using host::display::PixelFormat;

namespace {

const host::display::PixelFormatDesc k32 = DescribeFormat(PixelFormat::kX8R8G8B8);
const host::display::PixelFormatDesc k16 = DescribeFormat(PixelFormat::kR5G6B5);

TEST(MouseRuns, OnlyVisiblePixelsMakeRuns) {
  // The colours differ but each top byte, the alpha, is 0, and that alone must hide the pixels.
  const uint32_t transparent[] = {0x00FFFFFF, 0x00000000, 0x00123456, 0x00FFFFFF};
  std::vector<MouseRun> runs;
  BuildAlphaRuns(transparent, 2, 2, 2, k32, runs);
  EXPECT_TRUE(runs.empty());

  // Row 0 visible end to end; row 1 split by a transparent pixel (pitch 4, width 3).
  const uint32_t picture[] = {0xFF000000, 0x80FFFFFF, 0x01000000, 0xDEADBEEF,
                              0xFF000000, 0x00000000, 0xFF000000, 0xDEADBEEF};
  BuildAlphaRuns(picture, 3, 2, 4, k32, runs);
  // Row 0 gives one run of three pixels; row 1 gives one at x 0 and one at x 2.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].x, 0);
  EXPECT_EQ(runs[0].pixels.size(), 3u);
  EXPECT_EQ(runs[1].y, 1);
  EXPECT_EQ(runs[2].x, 2);
  // Colours are stored already multiplied by alpha and not yet shifted down: 255 * 128 = 32640,
  // with 127 left as the weight of the background.
  EXPECT_EQ(runs[0].pixels[1].red, 255 * 0x80);
  EXPECT_EQ(runs[0].pixels[1].inverseAlpha, 255 - 0x80);
}

TEST(MouseRuns, TheColourKeyIsMagentaWithTolerance) {
  struct Case {
    uint32_t pixel;
    bool visible;
  } cases[] = {{0x00FA00FA, false}, {0x00FA01FA, true}, {0x00F800F8, false}, {0x00F700F8, true}, {0x00FFFFFF, true}};
  for (const Case& c : cases) {
    std::vector<MouseRun> runs;
    BuildColorKeyRuns(&c.pixel, 1, 1, 1, k32, runs);
    EXPECT_EQ(!runs.empty(), c.visible) << std::hex << c.pixel;
    if (!runs.empty()) {
      // The source's top byte is 0 here, so opacity cannot come from it.
      EXPECT_EQ(runs[0].pixels[0].inverseAlpha, 0) << "colour-keyed pixels are opaque";
    }
  }
}

TEST(MouseRuns, BlendingKeepsTheFourthByteAndFollowsThe16BitMasks) {
  std::vector<MouseRun> runs;
  const uint32_t half = 0x80FF0000;  // half-transparent red
  BuildAlphaRuns(&half, 1, 1, 1, k32, runs);
  // Bytes lie in memory as blue, green, red and the fourth byte. The second pixel is row 1, below
  // the 1 x 1 size passed to the blend.
  uint8_t pixels32[2][4] = {{0x10, 0x20, 0x30, 0x7F}, {1, 2, 3, 4}};
  BlendMouseRuns(runs, {&pixels32[0][0], 4}, k32, 1, 1, 0, 0);
  EXPECT_EQ(pixels32[0][0], (0x10 * 0x7F) >> 8);
  // 48 * 127 + 255 * 128 = 38736, and shifted down by 8 that is 151.
  EXPECT_EQ(pixels32[0][2], (0x30 * 0x7F + 0xFF * 0x80) >> 8);
  EXPECT_EQ(pixels32[0][3], 0x7F);
  EXPECT_EQ(pixels32[1][0], 1) << "outside the given size nothing changes";

  BuildAlphaRuns(&half, 1, 1, 1, k16, runs);
  // For 16 bits the product is cut to the red mask: 32640 becomes 15 << 11 = 30720. Reading it at
  // index 0 also shows that building replaces the earlier runs.
  EXPECT_EQ(runs[0].pixels[0].red, ((0xFF * 0x80) >> 11) << 11);
  uint16_t pixel16 = 0x07E0;  // full green
  BlendMouseRuns(runs, {reinterpret_cast<uint8_t*>(&pixel16), 2}, k16, 1, 1, 0, 0);
  // Green fades to 1000 and is masked to 0x03E0; with red 0x7800 the pixel is 0x7BE0.
  EXPECT_EQ(pixel16, static_cast<uint16_t>((((0x07E0 * 0x7F) >> 8) & 0x07E0) | (((0xFF * 0x80) >> 11) << 11)));

  // Runs placed partly outside the surface write only inside it.
  uint8_t guard[3][4] = {};
  BuildAlphaRuns(&half, 1, 1, 1, k32, runs);
  // The surface is the middle entry of guard, so an unclipped write at x -1 would land in
  // guard[0], and one at y 1 in guard[2].
  BlendMouseRuns(runs, {&guard[1][0], 4}, k32, 1, 1, -1, 0);
  BlendMouseRuns(runs, {&guard[1][0], 4}, k32, 1, 1, 0, 1);
  for (const auto& pixel : guard) EXPECT_EQ(pixel[2], 0);
}

class SoftwareCursorTest : public DisplayFixture {};

TEST_F(SoftwareCursorTest, ThePresentedFrameShowsTheCursorAndTheBackBufferKeepsItsPixels) {
  TSettingsStore settings;
  TDXContext context(*mSystem, *mWindows, mErrors, settings);
  EXPECT_FALSE(context.SetMousePicture(nullptr, 0, 0, 0, 0, 0, true)) << "no display yet";
  ASSERT_TRUE(context.Create(mWindow, false, 64, 48, 32, TDXContext::kCreateAlways));
  context.GetBackBuffer()->ColorFill(nullptr, 0x00000080u);

  // A 3x3 opaque white picture with its hot spot in the middle.
  std::vector<uint32_t> picture(9, 0xFFFFFFFFu);
  ASSERT_TRUE(context.SetMousePicture(picture.data(), 3, 3, 3, 1, 1, true));
  context.SetMousePosition(10, 20);
  ASSERT_EQ(context.UpdateFrame(), host::display::Result::DD_OK);
  const auto frame = mPresenter->LastFrame();
  // The hot spot (1, 1) at (10, 20) puts the picture on x 9 to 11 and y 19 to 21. White gives 255
  // * 255 >> 8 = 254, hence 0xFE and not 0xFF.
  EXPECT_EQ(frame.At(9, 19) & 0xFFFFFF, 0xFEFEFEu);
  EXPECT_EQ(frame.At(11, 21) & 0xFFFFFF, 0xFEFEFEu);
  EXPECT_EQ(frame.At(12, 21) & 0xFFFFFF, 0x000080u);
  // This is the pixel under the hot spot, at row 20 of a 64-pixel-wide buffer.
  EXPECT_EQ(context.GetBackBuffer()->ReadArgb()[20 * 64 + 10] & 0xFFFFFF, 0x000080u);

  // At the corner the picture is cut by the screen.
  context.SetMousePosition(0, 0);
  ASSERT_EQ(context.UpdateFrame(), host::display::Result::DD_OK);
  // The picture now starts at (-1, -1), so its middle pixel falls on (0, 0).
  EXPECT_EQ(mPresenter->LastFrame().At(0, 0) & 0xFFFFFF, 0xFEFEFEu);
}

}  // namespace
