/*
 * Has the host layer make a path absolute; null gives an empty string.
 */
#include "core/platform/files/path_utils.h"

#include "host/os/folders.h"

TString GetFullPath(const char* path) {
  if (path == nullptr) return {};
  return TString(host::os::FullPath(path).c_str());
}
