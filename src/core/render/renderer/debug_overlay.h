#pragma once

#include <cstdint>
#include <memory>

#include "base/math/rect.h"
#include "core/platform/text/string.h"

class TFontCache;
class TLvMiniVecDraw;
class TRenderer;
class TSettingsStore;
class TTextLayout;

// The renderer's debug overlay: the engine version, the frame rate and the
// memory and sprite counters in red over an opaque black band in the top
// left corner of the frame, drawn at the end of every frame while it is
// shown (Alt+F1 flips it).
class TDebugOverlay {
 public:
  // The counters the overlay shows.
  struct Figures {
    float fps = 0.0f;
    int32_t sprites = 0;
    int32_t memory = 0;             // bytes
    int32_t textureMemory = 0;      // bytes
    int32_t peakMemory = 0;         // bytes
    int32_t peakTextureMemory = 0;  // bytes
  };

  // The band behind the text and the text's box, in screen pixels.
  static TRect Band() { return {0, 0, 300, 64}; }
  static TRect TextBox() { return {0, 0, 512, 512}; }

  // Draws with the platform's rasteriser and fonts; the settings give the
  // texture and sprite counters.
  TDebugOverlay(TFontCache& fonts, TLvMiniVecDraw& drawer, const TSettingsStore& settings);
  ~TDebugOverlay();
  TDebugOverlay(const TDebugOverlay&) = delete;
  TDebugOverlay& operator=(const TDebugOverlay&) = delete;

  // The counters now, with the renderer's frame rate.
  Figures Gather(float fps) const;
  // The overlay's marked-up text.
  static TString Text(const Figures& figures);

  // Draws the band and the text into the open frame, inside a 2-D block of
  // its own (refused with the renderer's log line when another block is
  // still open).
  void Draw(TRenderer& renderer);

 private:
  TFontCache& mFonts;
  TLvMiniVecDraw& mDrawer;
  const TSettingsStore& mSettings;
  // Made on the first draw and kept: its text is replaced every frame.
  std::unique_ptr<TTextLayout> mLayout;
};
