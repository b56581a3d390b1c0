#pragma once
// What a developer program reads: an input file whole, or its failure named.

#include <string>

namespace tool_input {

// Reads the whole of the file at `path` (a file, a device or a pipe) into
// `bytes`. A path that cannot be read (missing, a folder, unreadable) is
// named on standard error as "<program>: <path>: <the system's reason>".
bool ReadWhole(const std::string& path, std::string& bytes);

}  // namespace tool_input
