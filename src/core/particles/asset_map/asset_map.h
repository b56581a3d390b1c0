#pragma once

#include <map>
#include <memory>

#include "core/platform/assets/asset.h"
#include "core/platform/text/string.h"

class TSoundManager;
class TTexture;
class TTextureContext;

// A small registry that turns a name as a script writes it (folder and base
// name, optionally an extension and a query such as "?group=2") into a
// loaded asset: it finds the file by the name or the standard extensions,
// picks the asset kind from the extension, loads it through that kind's
// loader and the asset cache, and keeps it under the requested name. The
// assets live while the map (or another holder) keeps them.
class TAssetMap {
 public:
  // Textures and animations are made with `textures`, sounds with `sounds`
  // (which may be empty: the sounds then cannot play).
  TAssetMap(TTextureContext& textures, std::shared_ptr<TSoundManager> sounds);
  virtual ~TAssetMap() = default;
  TAssetMap(const TAssetMap&) = delete;
  TAssetMap& operator=(const TAssetMap&) = delete;

  // Keeps `asset` under `name`; with an empty asset, finds the file and
  // loads it. `quiet` keeps the failures out of the log.
  void AddAsset(const TString& name, std::shared_ptr<TAsset> asset, bool quiet);
  // True when the map holds an asset under `name`.
  bool HasAsset(const TString& name) const;
  // The asset under `name` as a texture (animations are textures); with
  // auto-load on, a name the map lacks is loaded first. Empty otherwise.
  std::shared_ptr<TTexture> GetTexture(const TString& name);

  // The cache key of a sound: "name;0;group", the group from "group=" in
  // the query.
  static TString MakeKey(const TString& name, const TString& query);

  // Load names the map does not hold when they are asked for.
  bool autoLoad = false;

 private:
  static TString Normalise(const TString& name);

  TTextureContext& mTextures;
  std::shared_ptr<TSoundManager> mSounds;
  std::map<TString, std::shared_ptr<TAsset>> mEntries;
};
