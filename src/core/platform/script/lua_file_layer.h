#pragma once

// Makes `luaL_loadfile` (and with it `dofile`, `loadfile` and `require`) open
// script files through the engine's file layer, so that names resolve as
// every other asset does: the asset index of the "assets" folder and its
// packs, "::" for the current folder, "user:" and "common:". The setting is
// process-wide; installing it again changes nothing. The script host installs
// it when it makes a state.
void InstallLuaFileLayer();
