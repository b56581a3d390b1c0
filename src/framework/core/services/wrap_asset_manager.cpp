/*
 * Puts the asset manager's loading, grouping and reporting methods within reach of Lua scripts and
 * supplies the script reference's text for them. Scripts bracket loads with BeginLoad and EndLoad,
 * and those calls reach the same manager object that the engine uses, so both see one group tree.
 */
#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/asset_manager.h"

namespace {

// For the script reference.
constexpr VLuaDoc kAssetDocs[] = {
    {"LoadFile", "(file: string) -> nothing",
     "Loads the assets an XML asset list names (assets, assetgroup, texture, animatedtexture, "
     "sound, script, defaultdirectory), each into its group."},
    {"BeginLoad", "(group: string, clear: boolean) -> path: string",
     "Opens a group (a path of names joined by \"|\", within the open one) that what loads next "
     "joins until EndLoad; clear empties it first."},
    {"EndLoad", "() -> nothing",
     "Closes the group BeginLoad opened; the assets a clear replaced go when the last one closes."},
    {"ReleaseAssets", "(group: string) -> nothing",
     "Takes the group at that path out of the tree: its assets go once nothing else holds them."},
    {"Dump", "() -> nothing", "Writes the asset report's headers to the log."},
};

}  // namespace

void VAssetManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  // The docs come before the binds, and the result stays in a named local so that it lives until
  // the last Bind has run. A name bound here should match its entry in kAssetDocs.
  const auto docs = methods.Document(kAssetDocs);
  methods.Bind("LoadFile", this, &VAssetManager::LoadFile);
  methods.Bind("BeginLoad", this, &VAssetManager::BeginLoad);
  methods.Bind("EndLoad", this, &VAssetManager::EndLoad);
  methods.Bind("ReleaseAssets", this, &VAssetManager::ReleaseAssets);
  methods.Bind("Dump", this, &VAssetManager::Dump);
}
