#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/asset_manager.h"

void VAssetManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.Bind("LoadFile", this, &VAssetManager::LoadFile);
  methods.Bind("BeginLoad", this, &VAssetManager::BeginLoad);
  methods.Bind("EndLoad", this, &VAssetManager::EndLoad);
  methods.Bind("ReleaseAssets", this, &VAssetManager::ReleaseAssets);
  methods.Bind("Dump", this, &VAssetManager::Dump);
}
