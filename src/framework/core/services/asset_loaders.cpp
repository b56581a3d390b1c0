#include "framework/core/services/asset_loaders.h"

#include "core/platform/script/tscript_code.h"

std::shared_ptr<TAsset> IAssetLoaders::LoadScript(const TString& file, const TString& path) {
  TString error;
  return TScriptCode::Load(file, path, &error);
}
