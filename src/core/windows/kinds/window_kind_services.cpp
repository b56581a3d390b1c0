/*
 * Holds the renderer, texture context, fonts and sound manager that windows reach through Of, and
 * turns image and sound names into shared objects. Empty names and absent managers give an empty
 * result before any lookup, so callers test the result and not the setup. TextCanvas hands out the
 * drawer that the constructor built once.
 */
#include "core/windows/kinds/window_kind_services.h"

#include "core/render/renderer/screen_vec_draw.h"
#include "core/render/renderer/renderer.h"
#include "core/render/texture/texture.h"
#include "core/sound/sound.h"
#include "core/windows/window.h"
#include "core/windows/window_manager.h"

TWindowKindServices::TWindowKindServices(TWindowHost& host, TRenderer* renderer,
                                         std::shared_ptr<TTextureContext> textures, TFontCache& fonts,
                                         std::shared_ptr<TSoundManager> sounds)
    : mHost(host),
      mRenderer(renderer),
      mTextures(std::move(textures)),
      mFonts(fonts),
      mSounds(std::move(sounds)) {
  if (mRenderer != nullptr) mScreenDraw = std::make_unique<TScreenVecDraw>(*mRenderer);
}

// Defined here because deleting the unique_ptr member needs TScreenVecDraw complete, and the
// header only declares that class.
TWindowKindServices::~TWindowKindServices() = default;

TWindowKindServices* TWindowKindServices::Of(const TWindow& window) {
  // The cast gives null both when no services are installed and when they are of another class, so
  // one check covers both.
  return dynamic_cast<TWindowKindServices*>(window.GetManager().GetServices());
}

std::shared_ptr<TTexture> TWindowKindServices::GetTexture(const TString& name, uint32_t flags) {
  if (name.IsEmpty() || !mTextures) return nullptr;
  return TTexture::Get(*mTextures, name, flags);
}

std::shared_ptr<TTexture> TWindowKindServices::GetMaskedTexture(const TString& name, const TString& mask,
                                                                uint32_t flags) {
  if (name.IsEmpty() || !mTextures) return nullptr;
  return TTexture::GetMasked(*mTextures, name, mask, flags);
}

std::shared_ptr<TSound> TWindowKindServices::GetSound(const TString& name) {
  if (name.IsEmpty() || !mSounds) return nullptr;
  return TSound::Get(mSounds, name, true, -1);
}

void TWindowKindServices::PlayOnce(const std::shared_ptr<TSound>& sound) {
  if (sound) sound->Play(false);
}

std::optional<TTextCanvas> TWindowKindServices::TextCanvas() {
  if (mRenderer == nullptr || !mScreenDraw) return std::nullopt;
  TRect screen;
  mRenderer->GetScreenRect(screen);
  return TTextCanvas{mScreenDraw->Drawer(), screen, std::nullopt};
}
