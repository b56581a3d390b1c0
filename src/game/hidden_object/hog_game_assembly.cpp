/*
 * Fills or empties the caller's game slot.
 */
#include "game/hidden_object/hog_game_assembly.h"

void CreateHOGGame(std::unique_ptr<VHOGGame>& slot, const VHOGGameServices& services) {
  // Assignment alone would construct the new game before destroying the old.
  slot.reset();
  slot = std::make_unique<VHOGGame>(services);
}

void DestroyHOGGame(std::unique_ptr<VHOGGame>& slot) { slot.reset(); }
