#pragma once

// Writes the game's own settings before any engine object exists; every
// later writer (engine defaults, "settings.xml", the command line, scripts)
// replaces them.
void SetGameDefaults();
