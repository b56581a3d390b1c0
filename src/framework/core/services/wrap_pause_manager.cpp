#include "framework/core/binding/lua_binding.h"
#include "framework/core/services/pause_manager.h"

void RPauseManager::RegisterLuaMethods(VLuaMethodTable& methods) {
  methods.Bind("SetPauseAvailable", this, &RPauseManager::SetPauseAvailable);
  methods.Bind("IsPauseAvailable", this, &RPauseManager::IsPauseAvailable);
  methods.Bind("ShowPauseWindow", this, &RPauseManager::ShowPauseWindow);
  methods.Bind("IsPaused", this, &RPauseManager::IsPaused);
  methods.Bind("SetPaused", this, &RPauseManager::SetPaused);
}
