#pragma once

#include <string>
#include <vector>

namespace host::os {

// A shared library loaded into the process; unloaded when closed or destroyed.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library at the path (a path with a "/" is used as given);
  // false with LastError set when it cannot be loaded.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return mHandle != nullptr; }

  // Address of an exported symbol, null when there is none.
  void* Symbol(const char* name) const;

  // The loader's message for the last failure.
  const std::string& LastError() const { return mLastError; }

 private:
  void* mHandle = nullptr;
  std::string mLastError;
};

// Where a library that game code names "name.dll" is looked for: "name.so"
// in the executable's folder (any other name keeps its own extension).
std::string LibraryBesideExecutable(const std::string& libraryName);
// The places an installed library is looked for, in this order: beside the
// executable and in the "assets" folder there, each named as
// LibraryBesideExecutable names it. None when the executable's folder is
// unknown.
std::vector<std::string> InstalledLibraryPaths(const std::string& libraryName);

}  // namespace host::os
