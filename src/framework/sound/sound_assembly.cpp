/*
 * Stores a maker that builds the sound manager only when it is run. Main state and task list are
 * read at that moment, assets and application state on each request; the weak capture keeps the
 * engine's lifetime independent of the maker.
 */
#include "framework/sound/sound_assembly.h"

#include "framework/core/values/app_state.h"
#include "framework/sound/sound_manager.h"

void AssembleSound(HadexSingletonMakers& makers, const std::shared_ptr<TSoundManager>& engine) {
  std::weak_ptr<TSoundManager> weakEngine = engine;
  makers.sound = [weakEngine](Hadex& hadex) -> std::unique_ptr<ILuaPackage> {
    VSoundManager::Services services;
    services.mainState = hadex.GetMainState();
    services.tasks = &hadex.GetPlatform().GetTaskList();
    services.engine = weakEngine;
    // The core outlives the sound manager it made.
    services.assets = [&hadex] { return hadex.GetAssetManager(); };
    services.state = [&hadex] { return hadex.GetState(); };
    return std::make_unique<VSoundManager>(std::move(services));
  };
}
