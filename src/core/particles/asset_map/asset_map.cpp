/*
 * Resolves a requested name in steps: slashes are unified, the query is split off, a file is
 * found, and its extension selects the loader. The cache is asked first, under a key built from
 * the requested name rather than the file found, and the result is entered under that same key.
 * The map's own entry uses the normalised request with its query, so one file asked for with two
 * queries gives two entries. GetTexture goes through AddAsset when auto-load is on.
 */
#include "core/particles/asset_map/asset_map.h"

#include "core/platform/assets/asset_manager.h"
#include "core/platform/files/asset_lookup.h"
#include "core/platform/log/log.h"
#include "core/platform/script/script_code.h"
#include "core/render/anim/animated_texture.h"
#include "core/render/content/model.h"
#include "core/render/texture/texture.h"
#include "core/sound/sound.h"

namespace {

// The extensions tried after the name itself, in this order.
constexpr const char* kStandardExtensions[] = {".xml", ".anm", ".jpg",  ".jp2", ".png",
                                               ".spx", ".ogg", ".mesh", ".lua"};

// The asset kinds, chosen by the file's extension (compared exactly).
enum class AssetKind { kTexture, kAnimation, kSound, kScript, kMesh, kNone };

// An unlisted extension, or one in capitals such as "PNG", gives kNone, which AddAsset then
// reports as a loading error.
AssetKind KindOf(const TString& extension) {
  struct Entry {
    const char* extension;
    AssetKind kind;
  };
  static constexpr Entry kKinds[] = {
      {"jpg", AssetKind::kTexture},   {"png", AssetKind::kTexture},   {"jp2", AssetKind::kTexture},
      {"xml", AssetKind::kAnimation}, {"anm", AssetKind::kAnimation}, {"ogg", AssetKind::kSound},
      {"spx", AssetKind::kSound},     {"lua", AssetKind::kScript},    {"mesh", AssetKind::kMesh},
  };
  for (const Entry& entry : kKinds) {
    if (extension == entry.extension) return entry.kind;
  }
  return AssetKind::kNone;
}

}  // namespace

TAssetMap::TAssetMap(TTextureContext& textures, std::shared_ptr<TSoundManager> sounds)
    : mTextures(textures), mSounds(std::move(sounds)) {}

TString TAssetMap::Normalise(const TString& name) {
  TString normalised = name;
  normalised.Replace("\\", "/", TString::kReplaceAll);
  return normalised;
}

// AddAsset passes the name with its query still attached, so "a/b.ogg?group=2" gives
// "a/b.ogg?group=2;0;2". Without "group=" the group is 0.
TString TAssetMap::MakeKey(const TString& name, const TString& query) {
  int group = 0;
  const int field = query.Find("group=");
  if (!query.IsEmpty() && field >= 0)
    group = query.Substr(static_cast<unsigned>(field) + 6).ToInt();
  return TString::Format("%s;%d;%d", name.CStr(), 0, group);
}

// A given asset replaces whatever the name held. With an empty asset the lookup runs even if the
// name is already held, and a failure leaves the earlier entry in place.
void TAssetMap::AddAsset(const TString& name, std::shared_ptr<TAsset> asset, bool quiet) {
  const TString requested = Normalise(name);
  if (asset) {
    mEntries[requested] = std::move(asset);
    return;
  }
  TString base = requested;
  TString query;
  // The query keeps its question mark: "fx/spark?group=2" becomes base "fx/spark" and query
  // "?group=2". Only the base is used to look for a file.
  const int question = requested.FindChar('?');
  if (question >= 0) {
    query = requested.Substr(static_cast<unsigned>(question));
    base = requested.Substr(0, static_cast<unsigned>(question));
  }

  TString file;
  if (FileExists(base)) {
    file = base;
  } else {
    for (const char* extension : kStandardExtensions) {
      if (FileExists(base + extension)) {
        file = base + extension;
        break;
      }
    }
  }
  if (file.IsEmpty()) {
    if (!quiet) {
      Log("TAssetMap::AddAsset: Failed to find asset %s with any standard extension "
          "(jpg/jp2/png/anm/xml/ogg/mesh)",
          requested.CStr());
    }
    return;
  }
  // The extension is taken before the query is joined on again, otherwise "png?group=2" would
  // match no kind.
  const int dot = file.FindChar('.', TString::kBackward);
  const TString extension = dot >= 0 ? file.Substr(static_cast<unsigned>(dot) + 1) : TString();
  file += query;

  TAssetManager* cache = mTextures.Cache();
  // Without a cache each lookup comes back empty and the asset is loaded directly.
  auto cached = [cache](const TString& key) {
    return cache ? cache->Find(key) : std::shared_ptr<TAsset>();
  };
  TString key;
  std::shared_ptr<TAsset> found;
  switch (KindOf(extension)) {
    case AssetKind::kTexture:
      key = TTexture::MakeKey(requested, false, false, false);
      // The temporary pointer from cached() lives until the end of the statement, so the raw
      // pointer stays valid during the cast.
      found = AssetCast<TTexture>(cached(key).get());
      if (!found) found = TTexture::Get(mTextures, file, 0);
      break;
    case AssetKind::kAnimation:
      key = TAnimatedTexture::MakeKey(requested, TString(), TString());
      found = AssetCast<TAnimatedTexture>(cached(key).get());
      if (!found) found = TAnimatedTexture::Get(mTextures, file, TString(), TString());
      break;
    case AssetKind::kSound:
      key = MakeKey(requested, query);
      found = AssetCast<TSound>(cached(key).get());
      if (!found) found = TSound::Get(mSounds, file, true, -1);
      break;
    case AssetKind::kScript:
      key = requested;
      found = AssetCast<TScriptCode>(cached(key).get());
      if (!found) found = TScriptCode::Load(file, TString());
      break;
    case AssetKind::kMesh:
      key = requested;
      found = AssetCast<TModel>(cached(key).get());
      if (!found) found = TModel::Get(file);
      break;
    case AssetKind::kNone: break;
  }
  if (!found) {
    if (!quiet) Log("TAssetMap::AddAsset: Error loading %s", file.CStr());
    return;
  }
  // A cache hit passes through here too and is entered again under the key it was found by.
  if (cache) cache->Add(key, found);
  mEntries[requested] = std::move(found);
}

bool TAssetMap::HasAsset(const TString& name) const {
  const auto entry = mEntries.find(Normalise(name));
  return entry != mEntries.end() && entry->second != nullptr;
}

std::shared_ptr<TTexture> TAssetMap::GetTexture(const TString& name) {
  const TString normalised = Normalise(name);
  auto entry = mEntries.find(normalised);
  // An entry of any kind ends the search: the result of the cast is returned without trying
  // auto-load or logging.
  if (entry != mEntries.end() && entry->second) return AssetCast<TTexture>(entry->second.get());
  if (autoLoad) {
    AddAsset(normalised, nullptr, false);
    // Looked up again because AddAsset may have inserted the entry, and the earlier iterator would
    // still be the end.
    entry = mEntries.find(normalised);
    if (entry != mEntries.end() && entry->second) return AssetCast<TTexture>(entry->second.get());
  }
  Log("Texture asset not found: %s (auto load set to %s)", normalised.CStr(),
      autoLoad ? "true" : "false");
  return {};
}
