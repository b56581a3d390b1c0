#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "core/render/sprites/sprite_draw_params.h"
#include "core/render/text/ttext_layout.h"

class TFontCache;
class TSettingsStore;

// What a sprite needs of its texture: its size and drawing it with a record.
class ISpriteTexture {
 public:
  virtual ~ISpriteTexture() = default;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void Draw(const TSpriteDrawParams& params) = 0;
};

// Pixel-accurate hit tests: a small render target that the sprite draws
// itself into, with the tested point on pixel (1, 1).
class ISpriteHitCanvas {
 public:
  virtual ~ISpriteHitCanvas() = default;
  // Runs `draw` into the target (pixel (1, 1) cleared first) and answers the
  // alpha of pixel (1, 1); none when the target cannot be drawn or read.
  virtual std::optional<uint8_t> AlphaUnderProbe(const std::function<void()>& draw) = 0;
  // The display keeps 16-bit colour: alphas come in steps of 16.
  virtual bool SixteenBit() const = 0;
};

// What every sprite of the process shares: the settings (where the live
// sprite count is published and "hittestchildren" is read), the fonts and
// canvas of text sprites, the hit-test target, and the count itself. Made by
// start-up and passed to the code that makes sprites; it outlives them.
struct TSpriteContext {
  TSpriteContext(TSettingsStore& settingsStore, TFontCache& fontCache)
      : settings(settingsStore), fonts(fontCache) {}

  TSettingsStore& settings;
  TFontCache& fonts;
  // Where text sprites draw (the display's rasteriser and screen
  // rectangle); without one, text is not drawn.
  std::function<std::optional<TTextCanvas>()> canvas;
  // Without one, pixel hit tests answer false.
  ISpriteHitCanvas* hitCanvas = nullptr;
  int32_t liveSprites = 0;
};
