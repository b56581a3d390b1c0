#pragma once

#include "core/app/platform.h"
#include "game/close_signals.h"

// The game's cursor image, looked up through the file layer.
inline constexpr const char* kGameCursor = "cursor/qev_cursor.png";
// The script that pauses the game, and the game's main-loop script (queued
// at start-up, run on a later tick).
inline constexpr const char* kPauseScript = "scripts/pause.lua";
inline constexpr const char* kMainLoopScript = "scripts/mainloop.lua";
// The splash image shown over the screen at start, and for how long.
inline constexpr const char* kSplashImage = "images/dialog/splash.png";
inline constexpr int kSplashMs = 2500;
// The setting that sets the splash screen's time in milliseconds (0: none).
inline constexpr const char* kSplashTimeSetting = "splashtime";
// The game's value definitions.
inline constexpr const char* kValuesScript = "scripts/game/values.lua";
// The display the game opens when the application state has not opened one.
inline constexpr int kFirstDisplayWidth = 800;
inline constexpr int kFirstDisplayHeight = 600;

// The game's main routine: sets up the framework core and the game, then
// hands every platform event to the core until the quit event, then takes
// the game down. A close signal (`signals`) that came while the engine
// started ends the game before anything of it is made.
void GameMain(TPlatform& platform, const char* commandLine, TCloseSignals& signals);
// The same with close signals of its own, taken while it runs.
void GameMain(TPlatform& platform, const char* commandLine);

// The game's process entry: the defaults, then the engine with GameMain.
// Answers the process's exit code.
int GameEntry(int argc, const char* const* argv);
