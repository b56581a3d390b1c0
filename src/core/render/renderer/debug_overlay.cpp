/*
 * Draws a few lines of engine figures over the frame. Gather reads the counters from the memory
 * statistics and the settings, Text turns them into markup, and Draw puts that markup through a
 * kept layout on top of a filled band. Draw has to run while the frame is still open, since it
 * asks the renderer for a 2-D block.
 */
#include "core/render/renderer/debug_overlay.h"

#include <array>

#include "core/platform/log/memory_use.h"
#include "core/platform/settings/settings_keys.h"
#include "core/platform/settings/settings_store.h"
#include "core/render/renderer/renderer.h"
#include "core/render/text/text_layout.h"

namespace {

// The engine version the overlay shows.
constexpr std::array<int, 4> kEngineVersion{4, 0, 23, 1};

constexpr int32_t kFontSize = 16;

}  // namespace

TDebugOverlay::TDebugOverlay(TFontCache& fonts, TLvMiniVecDraw& drawer,
                             const TSettingsStore& settings)
    : mFonts(fonts), mDrawer(drawer), mSettings(settings) {}

TDebugOverlay::~TDebugOverlay() = default;

TDebugOverlay::Figures TDebugOverlay::Gather(float fps) const {
  Figures figures;
  figures.fps = fps;
  figures.memory = static_cast<int32_t>(GetMemoryUsed());
  figures.peakMemory = static_cast<int32_t>(GetPeakMemoryUsed());
  figures.textureMemory = mSettings.GetConfig(kSettingTextureRamAllocated).ToInt();
  figures.peakTextureMemory = mSettings.GetConfig(kSettingMaxTextureRamAllocated).ToInt();
  figures.sprites = mSettings.GetConfig(kSettingCurrentSpriteCount).ToInt();
  return figures;
}

TString TDebugOverlay::Text(const Figures& f) {
  // Byte counts are divided as integers, so 2047 bytes show as 1 kB. The arguments follow the
  // markup row by row: memory and texture memory first, then their two peaks.
  return TString::Format("Tessellane Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: "
                         "%d<br>Mem: %dkB<tab pos='150'>TexMem: "
                         "%dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
                         kEngineVersion[0], kEngineVersion[1], kEngineVersion[2], kEngineVersion[3],
                         static_cast<double>(f.fps), f.sprites, f.memory / 1024,
                         f.textureMemory / 1024, f.peakMemory / 1024, f.peakTextureMemory / 1024);
}

void TDebugOverlay::Draw(TRenderer& renderer) {
  TRect screen;
  renderer.GetScreenRect(screen);
  // The layout starts with an empty text because only its box, font size and colour stay the same
  // between draws; SetText below supplies the words.
  if (!mLayout) {
    const TColorF red(1, 0, 0, 1);
    mLayout =
        TTextLayout::Create(mFonts, TTextLayout::Options::FromSettings(mSettings), TString(),
                            TextBox().Width(), TextBox().Height(), 0, nullptr, kFontSize, red);
  }
  const TString text = Text(Gather(renderer.Fps()));
  // Remembered so that End2d closes only a block opened here. When Begin2d refuses, the fill and
  // the text are still issued, and a block that was already open stays open for its owner.
  const bool began = renderer.Begin2d();

  // A colour fill into the frame is opaque whatever the colour's alpha.
  renderer.FillRect(Band(), TColorF(0, 0, 0, 0));

  mLayout->SetText(text);
  TTextCanvas canvas{mDrawer, screen, std::nullopt};
  mLayout->DrawInRect(canvas, TextBox(), 1.0f, 0, 1.0f, nullptr);
  if (began) renderer.End2d();
}
