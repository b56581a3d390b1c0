/*
 * Loads shared libraries with dlopen and builds the paths where a game's libraries are looked for.
 * A non-null handle marks an open library: Open closes the old one before loading, and a move
 * empties the source so that one object alone closes it. The path functions only build names and
 * do not check that a file exists.
 */
#include "host/os/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

#include "host/os/folders.h"
#include "host/os/path_case.h"

namespace host::os {

DynamicLibrary::~DynamicLibrary() { Close(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr)), mLastError(std::move(other.mLastError)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    mHandle = std::exchange(other.mHandle, nullptr);
    mLastError = std::move(other.mLastError);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::string& path) {
  Close();
  mLastError.clear();
  if (path.empty()) {
    mLastError = "empty library path";
    return false;
  }
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // symbols out of later libraries' lookups.
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mHandle == nullptr) {
    const char* message = dlerror();
    mLastError = message != nullptr ? message : "cannot load " + path;
  }
  return mHandle != nullptr;
}

void DynamicLibrary::Close() {
  if (mHandle != nullptr) dlclose(mHandle);
  mHandle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (mHandle == nullptr || name == nullptr) return nullptr;
  return dlsym(mHandle, name);
}

std::string LibraryBesideExecutable(const std::string& libraryName) {
  std::string name = libraryName;
  const std::string lower = AsciiLower(name);
  // Only the ending changes: "Sound.DLL" becomes "Sound.so".
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) name.replace(name.size() - 4, 4, ".so");
  return ExecutableFolder() + "/" + name;
}

std::vector<std::string> InstalledLibraryPaths(const std::string& libraryName) {
  if (ExecutableFolder().empty()) return {};
  return {LibraryBesideExecutable(libraryName), LibraryBesideExecutable("assets/" + libraryName)};
}

}  // namespace host::os
