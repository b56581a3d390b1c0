#pragma once

#include <memory>

#include "framework/core/services/hadex.h"

class TSoundManager;

// Joins the framework's sound to the core object that is about to be made:
// the core then makes the sound manager (the "sound" package) in its place
// among its singletons, over the engine's sound manager `engine` (empty:
// nothing plays, the levels still reach the preferences), its main Lua
// state, its task list, asset manager and application state, and reads the
// sound pools. The game's main routine, test fixtures and benchmarks call
// this; the engine's sound manager must outlive the core.
void AssembleSound(HadexSingletonMakers& makers, const std::shared_ptr<TSoundManager>& engine);
