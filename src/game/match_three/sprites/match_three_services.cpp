/*
 * Builds a game and attaches its view; without a core object the game gets a null Lua state and
 * value store.
 */
#include "game/match_three/sprites/match_three_services.h"

#include "framework/core/services/hadex.h"
#include "game/match_three/game.h"
#include "game/match_three/sprites/scene_board_view.h"

void CreateR3Game(std::unique_ptr<R3Game>& game, const R3GameServices& services) {
  // The old game goes first, so without a task list the pointer stays empty.
  game.reset();
  if (services.tasks == nullptr) return;
  lua_State* mainState = services.core != nullptr ? services.core->GetMainState() : nullptr;
  VValueManager* values = services.core != nullptr ? services.core->GetValueManager() : nullptr;
  game = std::make_unique<R3Game>(mainState, *services.tasks, values, services.random);
  game->SetView(std::make_unique<R3SceneBoardView>(game->GetWeakHandle(), services.scene));
}
