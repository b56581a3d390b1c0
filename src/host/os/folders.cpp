#include "host/os/folders.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/path/path_components.h"
#include "host/os/file_io.h"
#include "host/os/path_case.h"

namespace host::os {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string_view path) {
  return std::string(base::WithoutTrailingSeparators(path, base::PathSeparators::kSlash));
}

// `path` made absolute against `folder` (an absolute one), with "." and
// ".." components and doubled separators removed lexically; only "/"
// separates components. Empty when `folder` is needed and empty.
std::string Absolute(std::string_view path, const std::string& folder) {
  if (path.empty()) return {};
  std::string joined(path);
  if (joined.front() != '/') {
    if (folder.empty()) return {};
    joined = folder + "/" + joined;
  }
  std::vector<std::string_view> parts;
  for (const std::string_view part : base::SplitPathComponents(joined, base::PathSeparators::kSlash)) {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string_view part : parts) (result += '/') += part;
  if (result.empty()) return "/";
  if (joined.back() == '/') result += '/';
  return result;
}

// A folder the environment names, taken as it is ("\" is part of a name
// here, not a separator as in game data), a relative one from `from`;
// without a trailing "/". Empty when unset, and for a relative one without
// `from`.
std::string FromEnvironment(const std::string& value, const std::string& from) {
  if (value.empty()) return {};
  return WithoutTrailingSlash(Absolute(value, from));
}

// A folder named directly by an environment variable, made absolute; empty
// (`named` set) when it is relative and `from` is not known: the variable
// still names it, and no other folder takes its place.
std::string Override(const char* variable, const std::string& from, bool& named) {
  const std::string value = Environment(variable);
  named = !value.empty();
  return FromEnvironment(value, from);
}

// The home folder, absolute (a relative $HOME taken from `from`).
std::string AbsoluteHome(const std::string& from) { return FromEnvironment(HomeFolder(), from); }

// $XDG_DATA_HOME when it is an absolute path (relative values are ignored,
// as the XDG rules ask), else ~/.local/share.
std::string DataHome(const std::string& from) {
  const std::string xdg = Environment("XDG_DATA_HOME");
  if (!xdg.empty() && xdg.front() == '/') return WithoutTrailingSlash(xdg);
  const std::string home = AbsoluteHome(from);
  return home.empty() ? std::string() : home + "/.local/share";
}

std::string GameFolder(const std::string& base, std::string_view publisher, std::string_view game) {
  if (base.empty()) return {};
  std::string folder = base;
  if (!publisher.empty()) (folder += '/') += publisher;
  if (!game.empty()) (folder += '/') += game;
  return folder;
}

// True when the folder exists and is writable, or when its nearest existing
// ancestor is a writable folder, so that it could be made.
bool CreatableAndWritable(const std::string& path) {
  std::size_t end = path.size();
  for (;;) {
    const std::string probe = end == 0 ? std::string(1, '/') : path.substr(0, end);
    struct stat info {};
    if (stat(probe.c_str(), &info) == 0) return S_ISDIR(info.st_mode) && access(probe.c_str(), W_OK | X_OK) == 0;
    if (errno != ENOENT || end == 0) return false;
    const std::size_t slash = path.rfind('/', end - 1);
    end = slash == std::string::npos ? 0 : slash;
  }
}

// The desktop named in the XDG user-dirs file, with $HOME expanded.
std::string DesktopFromUserDirs(const std::string& home) {
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome.front() != '/') configHome = home + "/.config";
  std::string text;
  if (!ReadWholeFile(configHome + "/user-dirs.dirs", text, 1 << 16)) return {};
  const std::string key = "XDG_DESKTOP_DIR=\"";
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    if (line.substr(0, key.size()) == key) {
      std::string_view value = line.substr(key.size());
      const std::size_t quote = value.find('"');
      if (quote == std::string_view::npos) return {};
      value = value.substr(0, quote);
      if (value.substr(0, 5) == "$HOME") return home + std::string(value.substr(5));
      if (!value.empty() && value.front() == '/') return std::string(value);
      return {};
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

std::string EnvironmentFolder(const char* variable, const std::string& from) {
  return FromEnvironment(Environment(variable), from);
}

std::string HomeFolder() {
  std::string home = Environment("HOME");
  if (!home.empty()) return WithoutTrailingSlash(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return WithoutTrailingSlash(found->pw_dir);
  }
  return {};
}

std::string UserDataFolder(std::string_view publisher, std::string_view game,
                           const std::string& from) {
  bool named = false;
  if (std::string folder = Override(kUserFolderVariable, from, named); named) return folder;
  return GameFolder(DataHome(from), publisher, game);
}

std::string CommonDataFolder(std::string_view publisher, std::string_view game,
                             const std::string& from) {
  bool named = false;
  if (std::string folder = Override(kCommonFolderVariable, from, named); named) return folder;
  const std::string shared = GameFolder("/var/games", publisher, game);
  if (CreatableAndWritable(shared)) return shared;
  const std::string home = DataHome(from);
  return home.empty() ? std::string() : GameFolder(home + "/common", publisher, game);
}

std::string DesktopFolder(const std::string& from) {
  bool named = false;
  if (std::string folder = Override(kDesktopFolderVariable, from, named); named) return folder;
  const std::string xdg = Environment("XDG_DESKTOP_DIR");
  if (!xdg.empty() && xdg.front() == '/') return WithoutTrailingSlash(xdg);
  const std::string home = AbsoluteHome(from);
  if (home.empty()) return {};
  if (std::string configured = DesktopFromUserDirs(home); !configured.empty()) {
    return WithoutTrailingSlash(configured);
  }
  return home + "/Desktop";
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() {
  return std::string(base::ParentFolder(ExecutablePath()));
}

std::string CurrentFolder() {
  std::vector<char> buffer(1200);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentFolder(const std::string& path) {
  if (path.empty()) return false;
  const std::string normalised = base::NormaliseSeparators(path);
  return chdir(normalised.c_str()) == 0 || chdir(ResolvePathCase(path).c_str()) == 0;
}

std::string FullPath(std::string_view path) {
  const std::string normalised = base::NormaliseSeparators(path);
  if (normalised.empty()) return {};
  return Absolute(normalised, normalised.front() == '/' ? std::string() : CurrentFolder());
}

std::string CanonicalPath(const std::string& path) {
  if (path.empty()) return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(base::NormaliseSeparators(path).c_str(), nullptr),
                                                       &std::free);
  if (!resolved) {
    resolved.reset(realpath(ResolvePathCase(path).c_str(), nullptr));
    if (!resolved) return {};
  }
  return std::string(resolved.get());
}

}  // namespace host::os
