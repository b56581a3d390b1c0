#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

// Taking paths apart and putting them together, as text: nothing here looks
// at the disk. Game data names files with "\" as often as with "/".

// Which characters separate the components of a path.
enum class PathSeparators {
  kSlash,             // "/" only: paths of this system
  kSlashOrBackslash,  // "/" and "\": names written on other systems
};

bool IsPathSeparator(char c, PathSeparators separators);

// The path with every "\" turned into "/".
std::string NormaliseSeparators(std::string_view path);

// The components between separators, in order; empty ones (from a leading,
// doubled or trailing separator) are left out.
std::vector<std::string_view> SplitPathComponents(std::string_view path, PathSeparators separators);

// `folder` and `name` joined by one "/" (none added when the folder is empty
// or already ends with "/").
std::string JoinPath(std::string_view folder, std::string_view name);

// The path without trailing separators; a path made only of separators keeps
// its first character.
std::string_view WithoutTrailingSeparators(std::string_view path, PathSeparators separators);

// The folder part of a path: everything before its last "/", "/" for an
// entry of the root, empty when the path has no "/".
std::string_view ParentFolder(std::string_view path);

}  // namespace base
