/*
 * Checks the debug overlay twice: as the markup string built from a set of figures, and as pixels
 * on a presented frame. For the pixels, a renderer on a windowed 640x480 display owns the overlay,
 * and Frame draws a plain grey picture that the overlay goes over when the frame ends. Comparing a
 * frame before the toggle with one after it shows where the band lies.
 */
#include "core/render/renderer/debug_overlay.h"

#include "../display/display_fixture.h"
#include "../display/recording_display_host.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/default_font.h"
#include "core/render/text/font_cache.h"

namespace {

TEST(DebugOverlayText, FiguresInTheirMarkup) {
  TDebugOverlay::Figures figures;
  figures.fps = 60.0f;
  figures.sprites = 3;
  figures.memory = 4096;
  figures.textureMemory = 2047;
  figures.peakMemory = -2048;
  figures.peakTextureMemory = 1 << 20;
  // Byte counts are divided by 1024 and cut towards zero, so 2047 shows as 1kB, and a negative
  // figure keeps its sign: -2048 shows as -2kB.
  EXPECT_STREQ(
      TDebugOverlay::Text(figures).CStr(),
      "Tessellane Version 4.0.23.1<br>60.000000 FPS<tab pos='150'>Sprites: 3<br>Mem: 4kB<tab "
      "pos='150'>TexMem: 1kB<br>MaxMem: -2kB<tab pos='150'>MaxTexMem: 1024kB<br>");
}

class DebugOverlayTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    renderer = std::make_unique<TRenderer>(*mSystem, *mWindows, host, settings);
    renderer->Display().SetGameWindow(mWindow);
    renderer->Display().SetDisplay(640, 480, false, false, false, false);
    ASSERT_TRUE(renderer->Display().IsDisplayReady());
    drawer = std::make_unique<TScreenVecDraw>(*renderer);
    renderer->SetDebugOverlay(std::make_unique<TDebugOverlay>(fonts, drawer->Drawer(), settings));
  }

  // One frame on a grey background.
  host::display::memory::Picture Frame() {
    EXPECT_TRUE(renderer->BeginDraw(false));
    renderer->Display().Context().GetBackBuffer()->ColorFill(nullptr, 0x00808080u);
    renderer->EndDraw(true);
    return mPresenter->LastFrame();
  }

  // Members are destroyed from the last to the first, so the drawer goes before the renderer it
  // was made from, and the host, settings and fonts outlast both.
  RecordingHost host;
  TSettingsStore settings;
  TFontCache fonts{DefaultFontImage()};
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TScreenVecDraw> drawer;
};

TEST_F(DebugOverlayTest, RedTextOnABlackBandWhileShown) {
  const auto hidden = Frame();
  EXPECT_EQ(hidden.At(10, 10) & 0xFFFFFFu, 0x808080u);

  settings.SetConfig("current_sprite_count", "7");
  renderer->ToggleDebugOverlay();
  const auto shown = Frame();
  int black = 0, red = 0, other = 0;
  // The band covers 300 x 64 pixels, which is 19200. Any strength of pure red counts as text, so
  // glyph edges blended into the black are accepted, while grey showing through would land in
  // other.
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 300; ++x) {
      const uint32_t p = shown.At(x, y) & 0xFFFFFFu;
      const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (p == 0) {
        ++black;
      } else if (r > 0 && g == 0 && b == 0) {
        ++red;
      } else {
        ++other;
      }
    }
  }
  EXPECT_EQ(other, 0) << "the band is black and the text red";
  EXPECT_GT(red, 500);
  EXPECT_GT(black, 300 * 64 / 2);
  EXPECT_EQ(shown.At(300, 10) & 0xFFFFFFu, 0x808080u) << "right of the band";
  EXPECT_EQ(shown.At(10, 64) & 0xFFFFFFu, 0x808080u) << "below the band";
  // The overlay draws at the end of the frame and must leave no 2-D block open behind it.
  EXPECT_FALSE(renderer->IsIn2d());
}

}  // namespace
