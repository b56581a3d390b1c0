#pragma once

#include <cstdint>
#include <memory>

#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"

// The engine loaders the asset manager goes through. Each answers the cached
// asset while one of that name (and those options) is alive, else loads a
// new one; empty when loading fails. The base loads compiled scripts and
// nothing else: the display's textures, animations, sounds and meshes come
// from a loader set that the application installs.
class IAssetLoaders {
 public:
  virtual ~IAssetLoaders() = default;

  // A texture of the image, with the mask's alpha when the mask is not empty.
  virtual std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags) {
    return (void)image, (void)mask, (void)flags, nullptr;
  }
  virtual std::shared_ptr<TAsset> LoadAnimatedTexture(const TString& anim, const TString& image, const TString& mask) {
    return (void)anim, (void)image, (void)mask, nullptr;
  }
  // The cache key of an animated texture.
  virtual TString AnimatedTextureKey(const TString& anim, const TString& image, const TString& mask) {
    return anim + "|" + image + "|" + mask;
  }
  // The name a texture's source names are kept under: the file name it
  // reports, with, for an animated texture, the animation's own name (the
  // animations drawn from one frame sheet report one file name).
  virtual TString TextureSourceName(const TAsset& texture) { return (void)texture, TString(); }
  virtual std::shared_ptr<TAsset> LoadSound(const TString& file, bool memory, int32_t group) {
    return (void)file, (void)memory, (void)group, nullptr;
  }
  virtual std::shared_ptr<TAsset> LoadModel(const TString& name) { return (void)name, nullptr; }
  // A compiled script (empty path: the default search path); `statusOut`
  // as TScriptCode::Load gives it.
  virtual std::shared_ptr<TAsset> LoadScript(const TString& file, const TString& path,
                                             int* statusOut = nullptr);
};
