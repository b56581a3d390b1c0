#pragma once

#include <memory>

#include "framework/core/services/asset_loaders.h"

class TSoundManager;
class TTextureContext;

// The engine's loaders behind the asset manager: textures and animated
// textures through the texture context (and so through its asset cache),
// sounds through the sound manager, meshes and compiled scripts through the
// engine's shared asset cache. Each answers the live asset of that name and
// those options when one exists, else loads a new one; empty when loading
// fails (the engine class logs why). Main thread only.
class VEngineAssetLoaders final : public IAssetLoaders {
 public:
  // `textures` may be null (no display: images never load); `sounds` may be
  // null (sounds are made but cannot play).
  VEngineAssetLoaders(std::shared_ptr<TTextureContext> textures, std::shared_ptr<TSoundManager> sounds);
  ~VEngineAssetLoaders() override;

  std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags) override;
  std::shared_ptr<TAsset> LoadAnimatedTexture(const TString& anim, const TString& image,
                                              const TString& mask) override;
  TString AnimatedTextureKey(const TString& anim, const TString& image, const TString& mask) override;
  TString TextureSourceName(const TAsset& texture) override;
  std::shared_ptr<TAsset> LoadSound(const TString& file, bool memory, int32_t group) override;
  std::shared_ptr<TAsset> LoadModel(const TString& name) override;

  const std::shared_ptr<TTextureContext>& Textures() const { return mTextures; }

 private:
  std::shared_ptr<TTextureContext> mTextures;
  std::shared_ptr<TSoundManager> mSounds;
};
