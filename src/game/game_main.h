#pragma once

#include "core/platform/app/tplatform.h"

// The game's cursor image, looked up through the file layer.
inline constexpr const char* kGameCursor = "cursor/qev_cursor.png";
// The short tone the game plays as it starts.
inline constexpr const char* kStartSound = "sounds/start.ogg";

// The game's main routine: sets up the game, then hands every platform
// event on until the quit event, then takes the game down.
void GameMain(TPlatform& platform, const char* commandLine);

// The game's process entry: the defaults, then the engine with GameMain.
// Answers the process's exit code.
int GameEntry(int argc, const char* const* argv);
