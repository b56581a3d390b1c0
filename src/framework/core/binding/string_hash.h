#pragma once

#include <cstdint>

#include "core/platform/text/string.h"

// The 32-bit key under which the framework files names: a fast, well-mixed
// hash of the text's bytes exactly as stored (letter case counts). The empty
// text hashes to 0. Two names with one hash are the same key wherever it is
// used.
uint32_t StringHash(const TString& text);
uint32_t StringHash(const char* bytes, uint32_t length);
