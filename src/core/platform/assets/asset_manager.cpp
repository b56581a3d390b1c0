/*
 * Caches assets by name through weak references, so lookups and display resets reach just those
 * still owned elsewhere. One file-level pointer holds the installed manager.
 */
#include "core/platform/assets/asset_manager.h"

#include <utility>

namespace {

TAssetManager* gAssetManager = nullptr;

}  // namespace

TAssetManager::~TAssetManager() {
  // A different manager may be installed by now, and its pointer must survive.
  if (gAssetManager == this) {
    gAssetManager = nullptr;
  }
}

TAssetManager* TAssetManager::Get() { return gAssetManager; }

void TAssetManager::SetInstance(TAssetManager* manager) { gAssetManager = manager; }

std::shared_ptr<TAsset> TAssetManager::Find(TString name) {
  return mAssets[std::move(name)].lock();
}

void TAssetManager::Add(TString name, std::shared_ptr<TAsset> asset) {
  mAssets[std::move(name)] = asset;
}

void TAssetManager::Remove(const TString& name) { mAssets.erase(name); }

void TAssetManager::ReleaseAll() {
  for (auto it = mAssets.begin(); it != mAssets.end();) {
    // Advances before the possible erase, which invalidates the iterator to the erased entry
    // alone.
    auto current = it++;
    if (std::shared_ptr<TAsset> asset = current->second.lock()) {
      asset->Release();
    } else {
      mAssets.erase(current);
    }
  }
}

void TAssetManager::RestoreAll() {
  for (auto& [name, reference] : mAssets) {
    if (std::shared_ptr<TAsset> asset = reference.lock()) {
      asset->Restore();
    }
  }
}
