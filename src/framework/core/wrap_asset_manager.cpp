/*
 * Lets scripts call the asset manager directly; the calls are bound to this object, which must
 * outlive them.
 */
#include "framework/core/asset_manager.h"
#include "framework/core/lua_binding.h"

void VAssetManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.Bind("LoadFile", this, &VAssetManager::LoadFile);
  methods.Bind("BeginLoad", this, &VAssetManager::BeginLoad);
  methods.Bind("EndLoad", this, &VAssetManager::EndLoad);
  methods.Bind("ReleaseAssets", this, &VAssetManager::ReleaseAssets);
  methods.Bind("Dump", this, &VAssetManager::Dump);
}
