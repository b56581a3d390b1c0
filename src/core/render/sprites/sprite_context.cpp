/*
 * Builds and holds what sprites share for drawing text and testing pixels. Create ties a context
 * to a renderer; one built by the constructor alone has none, and its accessors then answer empty
 * instead of failing. The hit-test target is made on demand and dropped with the last sprite, so a
 * later test makes a new one.
 */
#include "core/render/sprites/sprite_context.h"

#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"

namespace {

constexpr int32_t kHitTargetSide = 4;

}  // namespace

std::unique_ptr<TSpriteContext> TSpriteContext::Create(TRenderer& renderer, TFontCache& fonts,
                                                       TSettingsStore& settings,
                                                       std::shared_ptr<TTextureContext> textures) {
  auto context = std::make_unique<TSpriteContext>(settings, fonts);
  context->mRenderer = &renderer;
  context->mTextures =
      textures ? std::move(textures) : TTextureContext::Create(renderer, settings, nullptr);
  context->mScreenDraw = std::make_unique<TScreenVecDraw>(renderer);
  return context;
}

TSpriteContext::TSpriteContext(TSettingsStore& settingsStore, TFontCache& fontCache)
    : settings(settingsStore), fonts(fontCache) {}

// Defined here because destroying mScreenDraw needs the complete TScreenVecDraw, which the header
// only declares.
TSpriteContext::~TSpriteContext() = default;

std::optional<TTextCanvas> TSpriteContext::DisplayCanvas() {
  if (canvas) return canvas();
  if (!mRenderer || !mScreenDraw) return std::nullopt;
  TRect screen;
  mRenderer->GetScreenRect(screen);
  // Text scales its font size with the display only for an embedded game
  // (shown at its host window's size); never in a texture.
  TPlatformData& display = mRenderer->Display();
  const float scale = display.ActiveViewportScale();
  // An embedded game at scale 1.5 passes 1.5 on; at scale 1, or when not embedded, the canvas
  // carries no scale.
  const bool scaled = display.Context().Placement().embedded && scale != 1.0f;
  return TTextCanvas{mScreenDraw->Drawer(), screen,
                     scaled ? std::optional<float>(scale) : std::nullopt};
}

std::shared_ptr<TTexture> TSpriteContext::HitTarget() {
  // A failed creation leaves the pointer empty, so the next hit test tries again.
  if (!mHitTarget && mTextures)
    mHitTarget = TTexture::CreateRenderTarget(*mTextures, kHitTargetSide, kHitTargetSide, true);
  return mHitTarget;
}

void TSpriteContext::ReleaseHitTarget() { mHitTarget.reset(); }
