/*
 * Passes each request on to the engine class for that kind of asset. Both texture loads need the
 * context in mTextures and return empty without one, while the sound manager is handed on even
 * when null and models use neither. Two further methods load nothing: they give the names by which
 * textures can be told apart.
 */
#include "framework/core/engine_assets/engine_asset_loaders.h"

#include "core/render/anim/animated_texture.h"
#include "core/render/content/model.h"
#include "core/render/texture/texture.h"
#include "core/render/texture/texture_context.h"
#include "core/sound/sound.h"

VEngineAssetLoaders::VEngineAssetLoaders(std::shared_ptr<TTextureContext> textures,
                                         std::shared_ptr<TSoundManager> sounds)
    : mTextures(std::move(textures)), mSounds(std::move(sounds)) {}

VEngineAssetLoaders::~VEngineAssetLoaders() = default;

std::shared_ptr<TAsset> VEngineAssetLoaders::LoadTexture(const TString& image, const TString& mask,
                                                         uint32_t flags) {
  if (!mTextures) return nullptr;
  // An empty mask name means no mask, so the image is loaded on its own.
  if (!mask.IsEmpty()) return TTexture::GetMasked(*mTextures, image, mask, flags);
  return TTexture::Get(*mTextures, image, flags);
}

std::shared_ptr<TAsset> VEngineAssetLoaders::LoadAnimatedTexture(const TString& anim, const TString& image,
                                                                 const TString& mask) {
  if (!mTextures) return nullptr;
  return TAnimatedTexture::Get(*mTextures, anim, image, mask);
}

// Built from the same three names that LoadAnimatedTexture() takes; it needs no texture context,
// so it also works without a display.
TString VEngineAssetLoaders::AnimatedTextureKey(const TString& anim, const TString& image, const TString& mask) {
  return TAnimatedTexture::MakeKey(anim, image, mask);
}

// The kind is tested before each cast, and an asset that is no texture gives an empty name. An
// animation "fly" over the sheet "ship.png" gives "fly", a line break and "ship.png"; the plain
// texture gives just "ship.png".
TString VEngineAssetLoaders::TextureSourceName(const TAsset& texture) {
  if (!texture.IsKindOf(TTexture::TypeId())) return TString();
  const TString file = static_cast<const TTexture&>(texture).GetFileName();
  // Animated textures are textures too, and report their sheet's name: each
  // animation over a sheet keeps its own names beside those of the others.
  if (texture.IsKindOf(TAnimatedTexture::TypeId()))
    return static_cast<const TAnimatedTexture&>(texture).Animation().assetName + "\n" + file;
  return file;
}

std::shared_ptr<TAsset> VEngineAssetLoaders::LoadSound(const TString& file, bool memory, int32_t group) {
  return TSound::Get(mSounds, file, memory, group);
}

std::shared_ptr<TAsset> VEngineAssetLoaders::LoadModel(const TString& name) { return TModel::Get(name); }
