#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "host/display/pixel_format.h"

class TAssetManager;
class TPlatformData;
class TRenderer;
class TSettingsStore;
class TTextureData;

namespace host::display {
class DisplayDevice;
}

// What textures are made, loaded and drawn with: the renderer (and through
// it the display whose device holds the surfaces), the settings that steer
// loading and drawing, and the asset cache that shares textures by name.
// Start-up makes one beside the renderer and hands it to the code that asks
// for textures. Textures keep a weak reference to it, so a texture that
// outlives it (held past shut-down) stops drawing and loading instead of
// reaching a renderer that is gone. Main thread only.
class TTextureContext : public std::enable_shared_from_this<TTextureContext> {
 public:
  // `cache` may be null: textures are then made but never shared.
  static std::shared_ptr<TTextureContext> Create(TRenderer& renderer, TSettingsStore& settings,
                                                 TAssetManager* cache);
  TTextureContext(TRenderer& renderer, TSettingsStore& settings, TAssetManager* cache);
  TTextureContext(const TTextureContext&) = delete;
  TTextureContext& operator=(const TTextureContext&) = delete;

  TRenderer& Renderer() { return mRenderer; }
  TPlatformData& Display();
  TSettingsStore& Settings() { return mSettings; }
  TAssetManager* Cache() { return mCache; }

  // A new, empty pixel store on this display.
  std::unique_ptr<TTextureData> CreateTextureData();

  // Bytes of texture surfaces alive on the display.
  uint64_t TextureMemory() const { return mTextureMemory; }
  void AddTextureMemory(size_t bytes) { mTextureMemory += bytes; }
  void SubtractTextureMemory(size_t bytes) {
    mTextureMemory -= bytes < mTextureMemory ? bytes : mTextureMemory;
  }

  // The texture format with per-pixel alpha that suits a display of `depth`
  // bits on `device`: found once by walking the device's texture formats
  // and reused while the device and the depth stay the same. False when
  // the device offers none.
  bool FindAlphaTextureFormat(host::display::DisplayDevice& device, uint32_t depth,
                              host::display::PixelFormat& out);

  // Failed copies between surfaces are logged once per kind (unscaled,
  // scaled); these answer true the first time only.
  bool FirstCopyFailure() { return !std::exchange(mCopyFailureLogged, true); }
  bool FirstScaledCopyFailure() { return !std::exchange(mScaledCopyFailureLogged, true); }

 private:
  TRenderer& mRenderer;
  TSettingsStore& mSettings;
  TAssetManager* mCache;
  uint64_t mTextureMemory = 0;

  const host::display::DisplayDevice* mAlphaFormatDevice = nullptr;
  uint32_t mAlphaFormatDepth = 0;
  bool mAlphaFormatFound = false;
  host::display::PixelFormat mAlphaFormat = host::display::PixelFormat::kA8R8G8B8;
  bool mCopyFailureLogged = false;
  bool mScaledCopyFailureLogged = false;
};
