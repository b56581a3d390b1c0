#pragma once

#include <cstddef>

#include "core/platform/text/string.h"

// Makes `luaL_loadfile` (and with it `dofile`, `loadfile` and `require`) open
// script files through the engine's file layer, so that names resolve as
// every other asset does: the asset index of the "assets" folder and its
// packs, "::" for the current folder, "user:" and "common:". The setting is
// process-wide; installing it again changes nothing. The script host installs
// it when it makes a state.
void InstallLuaFileLayer();

// The largest script file read: far above any game script, and a bound on
// what a stray file in a script's place makes the loader take in. A larger
// file is named once (ReportContentError) and not read; the loader then
// fails as for a file it cannot read ("File too large").
inline constexpr std::size_t kMaxScriptFileBytes = std::size_t{16} << 20;

// Whether a script file of `size` bytes may be read; names the file once
// when it may not.
bool AcceptScriptFileSize(const TString& name, long long size);
