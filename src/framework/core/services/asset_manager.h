#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "framework/core/binding/hashed_name_table.h"
#include "framework/core/binding/lua_package.h"
#include "framework/core/events/platform_event.h"
#include "framework/core/services/asset_group.h"
#include "framework/core/services/asset_loaders.h"

class TXmlNode;
class VLuaTable;

// The names a texture was made from, which the scene writes back when it
// saves a sprite.
struct TextureSource {
  TString image;
  TString mask;
  TString anim;
};

// The framework's front door for loading engine assets by name, the Lua
// package "asset". Every asset it loads goes into the innermost open group,
// so that what a level or screen needs is loaded up front and released
// together when its group leaves the tree. Asset lists (XML: "assets",
// "assetgroup", "texture", "animatedtexture", "sound", "script",
// "defaultdirectory") name groups and their assets. A clearing load keeps
// the group it replaces alive until the outermost load ends, so assets the
// old and new groups share are neither freed nor loaded twice. Never
// consumes an event. Main thread only.
class VAssetManager final : public ILuaPackage, public IMessageHook {
 public:
  // Asset list files larger than this are named once and not read.
  static constexpr size_t kMaxListFileBytes = size_t{4} << 20;

  // Publishes "asset" and the convenience globals on `mainState` (may be
  // null); loads through `loaders`, which must outlive the manager.
  VAssetManager(lua_State* mainState, IAssetLoaders& loaders);
  ~VAssetManager() override;

  void SetLoaders(IAssetLoaders& loaders) { mLoaders = &loaders; }

  std::shared_ptr<TAsset> LoadTexture(const TString& image, const TString& mask, uint32_t flags);
  std::shared_ptr<TAsset> LoadAnimatedTexture(const TString& anim, const TString& image, const TString& mask);
  std::shared_ptr<TAsset> LoadSound(const TString& file, bool memory, int32_t group);
  std::shared_ptr<TAsset> LoadModel(const TString& name);
  // A compiled script; `statusOut` (when given) receives the compile's
  // status (TScriptCode::Load: LUA_ERRSYNTAX for a file that does not
  // compile, which is named where it is compiled).
  std::shared_ptr<TAsset> LoadScript(const TString& file, const TString& path,
                                     int* statusOut = nullptr);
  // Loads the image (or animation) a description table names ("dir",
  // "image", "mask", "anim"); false, with `out` untouched, when it names none.
  bool LoadFromTable(const std::shared_ptr<VLuaTable>& table, std::shared_ptr<TAsset>& out);
  // The names a live texture was first made from; empty names when unknown.
  TextureSource GetTextureSource(const std::shared_ptr<TAsset>& texture) const;

  // Opens the group of that name (a "|" path) inside the innermost open
  // group or the root; with `clear` its old contents are replaced. Answers
  // the group path.
  TString BeginLoad(const TString& name, bool clear);
  // Closes the innermost group; closing the last releases the held group.
  void EndLoad();
  // Takes the root's group at the path out of the tree and forgets every
  // texture source.
  void ReleaseAssets(const TString& path);
  // Reads an asset list. A list that yields nothing at all (empty, a folder
  // in its place, or one that names no asset and clears no group) is named
  // once, as a damaged one is: it cannot be what its author meant. Groups
  // that hold no element at all (a placeholder for a level's assets) are a
  // list as meant, and are not named.
  void LoadFile(const TString& file);
  // Writes the texture report to the log.
  void Dump() const;

  const std::shared_ptr<VAssetGroup>& GetRoot() const { return mRoot; }
  size_t GetOpenGroupCount() const { return mOpenGroups.size(); }
  const TString& GetDefaultDirectory() const { return mDefaultDirectory; }

  void Register(lua_State* L, const TString& name) override;
  void Unregister(lua_State* L, const TString& name) override;
  bool OnMessage(const TPlatformEvent& event) override;
  void RegisterLuaMethods(VLuaMethodTable& methods) override;

 private:
  // Enters a loaded asset into the innermost open group.
  void AddToOpenGroup(const TString& key, const std::shared_ptr<TAsset>& asset);
  void RecordSource(const std::shared_ptr<TAsset>& texture, const TextureSource& source);
  // Whether an asset-list element opens a group ("assets", "assetgroup").
  static bool IsGroupElement(const TString& name);
  // What an asset-list element (not a group element) was to the reading.
  enum class ListElement {
    kLoaded,        // an asset, loaded into the open group
    kOutsideGroup,  // an asset, with no group open to take it
    kOther,         // a default directory, a comment or a declaration
    kUnknown,       // an element the list does not know
  };
  // Loads the asset an asset-list element names (not a group element).
  ListElement LoadAssetElement(const TString& name, const TXmlNode& node);
  TString WithDirectory(const TString& file) const;

  lua_State* mMainState;
  IAssetLoaders* mLoaders;
  std::shared_ptr<VAssetGroup> mRoot;
  std::shared_ptr<VAssetGroup> mHeldGroup;
  std::list<std::shared_ptr<VAssetGroup>> mOpenGroups;
  TString mGroupPath;
  TString mDefaultDirectory;
  HashedNameTable<TextureSource> mTextureSources;
};
