#pragma once

#include "core/platform/text/string.h"
#include "core/platform/text/utf8.h"  // Utf8ToWide, WideToUtf8

// The absolute form of a path, made against the current folder; empty on failure.
TString GetFullPath(const char* path);
