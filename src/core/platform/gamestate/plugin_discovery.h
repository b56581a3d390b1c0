#pragma once

#include "core/platform/gamestate/game_state.h"

// Start-up's plug-in search: every direct entry of the asset index (no "/"
// in its name), in index order, whose name contains ".lvmod" is loaded as a
// TDllGameState and added to the game state; the ones that fail are dropped.
// Answers how many were added.
int LoadGameStatePlugins(TGameState& gameState);
