#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"

class TTexture;

// The cache of engine assets by name. It holds weak references only, so an
// asset lives exactly as long as something outside the cache holds a shared
// pointer to it; a second request for a name finds the object that is still
// alive. Before the display is reset every live asset releases its display
// memory, and after the display is back every live asset restores it.
//
// Names are keys as the callers give them (ordered by TString's order); the
// manager neither lower-cases nor resolves them. Main thread only: there is
// no lock, and an asset's Release or Restore must not add or remove entries.
class TAssetManager {
 public:
  TAssetManager() = default;
  TAssetManager(const TAssetManager&) = delete;
  TAssetManager& operator=(const TAssetManager&) = delete;
  // Drops every entry without touching the assets.
  virtual ~TAssetManager();

  // The platform's manager, or null while there is none.
  static TAssetManager* Get();
  // Called by the platform when it has made its manager (and with null before
  // it destroys it). A manager that is destroyed while installed uninstalls
  // itself.
  static void SetInstance(TAssetManager* manager);

  // The live asset cached under `name`, or empty. A name without an entry
  // gets an empty one, which RestoreAll skips and ReleaseAll erases.
  std::shared_ptr<TAsset> Find(TString name);
  // Caches `asset` (empty allowed) under `name`, replacing the entry.
  void Add(TString name, std::shared_ptr<TAsset> asset);
  // Erases the entry of `name`, if any.
  void Remove(const TString& name);
  // Before a display reset: calls Release on every live asset in name order
  // and erases the entries whose asset has died or that never held one.
  void ReleaseAll();
  // After the display is back: calls Restore on every live asset in name
  // order; dead entries stay.
  void RestoreAll();

  // `asset` as a texture when its kind test accepts the texture token, else
  // empty. The texture class comes with the renderer; a caller that uses the
  // result has it complete where it calls this.
  template <class Texture = TTexture>
  static std::shared_ptr<Texture> GetTexture(TAsset* asset) {
    return AssetCast<Texture>(asset);
  }
  template <class Texture = TTexture>
  static std::shared_ptr<Texture> GetTexture(const std::shared_ptr<TAsset>& asset) {
    return AssetCast<Texture>(asset.get());
  }

  // Inspection of the map, dead and empty entries included.
  std::size_t GetEntryCount() const { return mAssets.size(); }
  bool HasEntry(const TString& name) const { return mAssets.count(name) != 0; }

 private:
  std::map<TString, std::weak_ptr<TAsset>> mAssets;
};
