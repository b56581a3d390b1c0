#pragma once

#include <cstdint>
#include <vector>

#include "core/platform/text/string.h"

// Reads the whole of a game file (disk, memory block or pack entry) into
// `bytes`; false when it cannot be opened. A file that reads short keeps
// what was read: the callers check their own formats' sizes.
bool ReadWholeFile(const TString& name, std::vector<uint8_t>& bytes);
