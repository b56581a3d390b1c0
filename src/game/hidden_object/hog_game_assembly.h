#pragma once

#include <memory>

#include "game/hidden_object/hog_game.h"

// Makes the hidden-object game in `slot`, destroying the one there first (so
// that a single game lives at a time). The game main routine, the tests and
// the benchmarks all make it here.
void CreateHOGGame(std::unique_ptr<VHOGGame>& slot, const VHOGGameServices& services);

// Destroys the game in `slot`, if any.
void DestroyHOGGame(std::unique_ptr<VHOGGame>& slot);
