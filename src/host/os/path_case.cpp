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

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `current` (a folder, "/" or empty for the current folder) joined with
// each component of `rest` ("/"-separated) in turn, each looked up ignoring
// letter case where it is not there as written.
std::string ResolveComponents(std::string current, const std::string& rest) {
  bool resolving = true;
  for (const std::string_view component : base::SplitPathComponents(rest, base::PathSeparators::kSlash)) {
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
  if (!rest.empty() && rest.back() == '/' && !current.empty() && current.back() != '/') current += '/';
  return current;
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
  // A folder with "\" in its own name (one named from the environment,
  // which is taken as it is) is not game data: the path as written when it
  // is there, else the rest below the longest such folder resolved as game
  // data is. Paths of folders with no "\" in their names are left alone.
  if (path.find('\\') != std::string_view::npos) {
    const std::string written(path);
    if (Exists(written)) return written;
    for (std::size_t slash = written.rfind('/'); slash != std::string::npos && slash > 0;
         slash = written.rfind('/', slash - 1)) {
      const std::string folder = written.substr(0, slash);
      // No "\" here: none in the shorter folders, its beginnings, either.
      if (folder.find('\\') == std::string::npos) break;
      if (IsFolder(folder))
        return ResolveComponents(folder, base::NormaliseSeparators(written.substr(slash + 1)));
    }
  }
  return ResolveComponents(normalised.front() == '/' ? "/" : "", normalised);
}

}  // namespace host::os
