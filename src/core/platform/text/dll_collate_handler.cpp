/*
 * Finds and loads the optional collation library, and keeps its function pointer together with the
 * library that must stay loaded for it. Failure yields null, so callers need a comparison of their
 * own.
 */
#include "core/platform/text/dll_collate_handler.h"

#include <string>

#include "host/os/dynamic_library.h"
#include "host/os/file_io.h"

TDllCollateHandler::TDllCollateHandler(std::unique_ptr<host::os::DynamicLibrary> library,
                                       CollateFunction collate)
    : mLibrary(std::move(library)), mCollate(collate) {}

// Defined here, where DynamicLibrary is complete, as unique_ptr needs to delete it.
TDllCollateHandler::~TDllCollateHandler() = default;

std::unique_ptr<TDllCollateHandler> LoadCollateHandlerFrom(const char* path) {
  auto library = std::make_unique<host::os::DynamicLibrary>();
  if (!path || !library->Open(path)) return nullptr;
  auto collate = reinterpret_cast<TDllCollateHandler::CollateFunction>(library->Symbol("lvCollate"));
  if (!collate) return nullptr;  // the library is freed with `library`
  return std::make_unique<TDllCollateHandler>(std::move(library), collate);
}

std::unique_ptr<TDllCollateHandler> LoadCollateHandler() {
  for (const std::string& candidate : host::os::InstalledLibraryPaths(kCollateLibraryName)) {
    if (!host::os::FileExists(candidate)) continue;
    // A candidate that exists but fails to load or lacks the symbol does not end the search.
    if (std::unique_ptr<TDllCollateHandler> handler = LoadCollateHandlerFrom(candidate.c_str())) return handler;
  }
  return nullptr;
}
