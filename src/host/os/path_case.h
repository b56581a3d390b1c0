#pragma once

#include <string>
#include <string_view>

namespace host::os {

// Game data written on other systems names files with "\" separators and any
// letter case. These helpers turn such a name into the path that exists here.

// ASCII letters folded to lower case, every other byte unchanged.
std::string AsciiLower(std::string_view text);

// The path as it exists on disk: separators normalised; when that path does
// not exist, each component is looked up in its parent folder ignoring ASCII
// letter case (an exact match wins, then the first match in byte order).
// Components that match nothing are kept as given, so the result also names
// a file that is about to be created. A folder whose own name holds "\"
// (one the player named from the environment) is no game data: where the
// normalised path is not there, the path as written is taken when it is
// there, and otherwise what lies below the longest such folder is resolved
// as above, the folder kept as written.
std::string ResolvePathCase(std::string_view path);

}  // namespace host::os
