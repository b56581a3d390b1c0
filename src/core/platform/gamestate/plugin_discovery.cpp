/*
 * Walks the asset names with one cursor and passes ownership of each plug-in that loads to the
 * game state.
 */
#include "core/platform/gamestate/plugin_discovery.h"

#include <cstring>
#include <memory>

#include "core/platform/files/asset_lookup.h"
#include "core/platform/files/data_folders.h"
#include "core/platform/gamestate/dll_game_state.h"

int LoadGameStatePlugins(TGameState& gameState) {
  int added = 0;
  TString cursor;
  while (FindNextAssetFile(TString(), cursor, false)) {
    if (std::strstr(cursor.CStr(), ".lvmod") == nullptr) continue;
    auto plugin = std::make_unique<TDllGameState>();
    // A plug-in that fails to load is destroyed here and not counted.
    if (!plugin->Load(cursor.CStr())) continue;
    gameState.AddHandler(std::move(plugin));
    ++added;
  }
  return added;
}
