#pragma once

#include <memory>

namespace host::os {
class DynamicLibrary;
}

// The optional locale collation library: a native library named "lvlocale"
// that exports `lvCollate`, a C function taking two NUL-terminated UTF-8 texts
// and returning an int whose low 8 bits, read as a signed byte, order them as
// strcmp does. The handler owns the loaded library.
class TDllCollateHandler {
 public:
  using CollateFunction = int (*)(const char*, const char*);

  // Takes over a loaded library and its collation function.
  TDllCollateHandler(std::unique_ptr<host::os::DynamicLibrary> library, CollateFunction collate);
  virtual ~TDllCollateHandler();  // frees the library
  TDllCollateHandler(const TDllCollateHandler&) = delete;
  TDllCollateHandler& operator=(const TDllCollateHandler&) = delete;

  int Compare(const char* a, const char* b) const { return mCollate(a, b); }

 private:
  std::unique_ptr<host::os::DynamicLibrary> mLibrary;
  CollateFunction mCollate;
};

// The library's file name on this system.
inline constexpr const char* kCollateLibraryName = "lvlocale.so";

// Looks for the collation library beside the executable, then in the
// executable's "assets" folder (never anywhere else: native code loads only
// from the installation). Returns a new handler, or null when the library is
// missing or lacks `lvCollate`.
std::unique_ptr<TDllCollateHandler> LoadCollateHandler();

// Loads the collation library at exactly `path`. Returns a new handler, or
// null when it cannot be loaded or lacks `lvCollate`.
std::unique_ptr<TDllCollateHandler> LoadCollateHandlerFrom(const char* path);
