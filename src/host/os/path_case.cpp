#include "host/os/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "base/path/path_components.h"

namespace host::os {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name equals the component ignoring ASCII
// case; the first in byte order when several do. Empty when none does.
std::string FindFolded(const std::string& folder, std::string_view component) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  const std::string wanted = AsciiLower(component);
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != wanted.size() || AsciiLower(name) != wanted) continue;
    if (best.empty() || name < best) best = name;
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string ResolvePathCase(std::string_view path) {
  const std::string normalised = base::NormaliseSeparators(path);
  if (normalised.empty() || Exists(normalised)) return normalised;

  std::string current = normalised.front() == '/' ? "/" : "";
  bool resolving = true;
  for (const std::string_view component : base::SplitPathComponents(normalised, base::PathSeparators::kSlash)) {
    const std::string exact = base::JoinPath(current, component);
    if (!resolving || component == "." || component == ".." || Exists(exact)) {
      current = exact;
      continue;
    }
    const std::string folded = FindFolded(current, component);
    if (folded.empty()) {
      // Nothing below a missing component can exist: keep the rest as given.
      resolving = false;
      current = exact;
    } else {
      current = base::JoinPath(current, folded);
    }
  }
  if (normalised.back() == '/' && !current.empty() && current.back() != '/') current += '/';
  return current;
}

}  // namespace host::os
