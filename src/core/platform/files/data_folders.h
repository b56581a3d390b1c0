#pragma once

#include "core/platform/text/string.h"

// The data folders: where the player's files ("user:"), the files shared by
// every player ("common:") and the desktop ("desktop:") are.

// The folders behind "user:", "common:" and "desktop:" (set at start-up; a
// trailing separator is dropped). An empty folder makes its prefix resolve to
// nothing.
void SetDataFolders(const TString& userFolder, const TString& commonFolder,
                    const TString& desktopFolder);
TString GetUserDataFolder();
TString GetCommonDataFolder();
TString GetDesktopDataFolder();

// The desktop folder, created when missing, with a trailing "/". Returns 0
// on success, the needed length when the buffer is too small (out then holds
// as much as fits, NUL-terminated), -1 on failure.
int GetDesktopFolder(char* out, int size);

// The game's data folder, <data folder>/<publisher>/<game name>/ (the
// publisher is the setting "publisher", "Lumenvale" without one), or with
// common the folder shared by all players; both levels are created. Returns
// 0 on success, the needed length when the path and its NUL do not fit (and
// then nothing is created), -1 on failure.
int GetDataFolder(bool common, const char* gameName, char* out, int size);
