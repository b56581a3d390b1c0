/*
 * Cuts and joins path text. Splitting, trimming and taking the parent return views into the
 * caller's characters, which must outlive them; normalising and joining build new strings.
 * JoinPath and ParentFolder know only "/", so a path with "\" goes through NormaliseSeparators
 * first.
 */
#include "base/path/path_components.h"

namespace base {

bool IsPathSeparator(char c, PathSeparators separators) {
  return c == '/' || (c == '\\' && separators == PathSeparators::kSlashOrBackslash);
}

std::string NormaliseSeparators(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::vector<std::string_view> SplitPathComponents(std::string_view path,
                                                  PathSeparators separators) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  // One step past the last byte, so the end closes the final component: "a//b" gives "a" at 1,
  // nothing at 2 and "b" at 4.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsPathSeparator(path[i], separators)) continue;
    if (i > start) components.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return components;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string_view WithoutTrailingSeparators(std::string_view path, PathSeparators separators) {
  while (path.size() > 1 && IsPathSeparator(path.back(), separators)) path.remove_suffix(1);
  return path;
}

std::string_view ParentFolder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace base
