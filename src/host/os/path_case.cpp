#include "host/os/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace host::os {
namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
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

std::string NormaliseSeparators(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::string AsciiLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string ResolvePathCase(std::string_view path) {
  const std::string normalised = NormaliseSeparators(path);
  if (normalised.empty() || Exists(normalised)) return normalised;

  std::vector<std::string_view> components;
  std::string_view rest = normalised;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!part.empty()) components.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::string current = normalised.front() == '/' ? "/" : "";
  bool resolving = true;
  for (const std::string_view component : components) {
    const std::string exact = Join(current, component);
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
      current = Join(current, folded);
    }
  }
  if (normalised.back() == '/' && !current.empty() && current.back() != '/') current += '/';
  return current;
}

}  // namespace host::os
