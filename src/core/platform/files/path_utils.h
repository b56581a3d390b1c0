#pragma once

#include "core/platform/text/tstring.h"
#include "core/platform/text/utf8.h"  // Utf8ToWide, WideToUtf8

// The absolute form of a path, made against the current folder; empty on failure.
TString GetFullPath(const char* path);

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
