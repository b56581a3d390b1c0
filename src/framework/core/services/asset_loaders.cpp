/*
 * Implements the base loader set's script loading by passing the request to TScriptCode::Load.
 */
#include "framework/core/services/asset_loaders.h"

#include "core/platform/script/script_code.h"

std::shared_ptr<TAsset> IAssetLoaders::LoadScript(const TString& file, const TString& path,
                                                  int* statusOut) {
  return TScriptCode::Load(file, path, nullptr, statusOut);
}
