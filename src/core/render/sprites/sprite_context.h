#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/render/text/text_layout.h"

class TFontCache;
class TRenderer;
class TScreenVecDraw;
class TSettingsStore;
class TTexture;
class TTextureContext;

// What every sprite of the process shares: the settings (where the live
// sprite count is published and "hittestchildren" is read), the fonts of
// text sprites, the renderer with the display's rasteriser that text is
// drawn with, the small render target of pixel hit tests, and the count
// itself. Made by start-up beside the renderer and passed to the code that
// makes sprites; it outlives them. Main thread only.
struct TSpriteContext {
  // Sprites that draw through `renderer`; `textures` makes their hit-test
  // target (a context of its own, without a cache, when none is given).
  static std::unique_ptr<TSpriteContext> Create(TRenderer& renderer, TFontCache& fonts,
                                                TSettingsStore& settings,
                                                std::shared_ptr<TTextureContext> textures = {});

  // Sprites without a display: text is laid out but not drawn, and pixel
  // hit tests answer false.
  TSpriteContext(TSettingsStore& settingsStore, TFontCache& fontCache);
  ~TSpriteContext();
  TSpriteContext(const TSpriteContext&) = delete;
  TSpriteContext& operator=(const TSpriteContext&) = delete;

  // The renderer, null without a display.
  TRenderer* Renderer() const { return mRenderer; }
  // Where text goes on the display: its rasteriser, its screen rectangle now
  // and the viewport scale while one applies; none without a display.
  std::optional<TTextCanvas> DisplayCanvas();
  // The 4 x 4 render target of pixel hit tests, made on first use; empty
  // without a display or when it cannot be made.
  std::shared_ptr<TTexture> HitTarget();
  // Called as the last sprite goes: the hit-test target goes with it.
  void ReleaseHitTarget();

  TSettingsStore& settings;
  TFontCache& fonts;
  int32_t liveSprites = 0;
  // Where text sprites draw instead, when whoever made the context gives
  // one (a rasteriser of its own); none from it: the text is not drawn.
  std::function<std::optional<TTextCanvas>()> canvas;

 private:
  TRenderer* mRenderer = nullptr;
  std::shared_ptr<TTextureContext> mTextures;
  std::unique_ptr<TScreenVecDraw> mScreenDraw;
  std::shared_ptr<TTexture> mHitTarget;
};
