#include "host/os/version.h"

#include <cstdio>

// Filled in by the build (see this folder's CMakeLists.txt); empty when the
// executable carries no version information.
#ifndef ENGINE_PRODUCT_NAME
#define ENGINE_PRODUCT_NAME ""
#endif
#ifndef ENGINE_INTERNAL_NAME
#define ENGINE_INTERNAL_NAME ""
#endif
#ifndef ENGINE_FILE_VERSION
#define ENGINE_FILE_VERSION ""
#endif

namespace host::os {
namespace {

VersionInfo BuildVersion() {
  VersionInfo info;
  unsigned parts[4] = {0, 0, 0, 0};
  const int read = std::sscanf(ENGINE_FILE_VERSION, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
  if (read <= 0) return info;
  info.present = true;
  info.productName = ENGINE_PRODUCT_NAME;
  info.internalName = ENGINE_INTERNAL_NAME;
  info.major = static_cast<std::uint16_t>(parts[0]);
  info.minor = static_cast<std::uint16_t>(parts[1]);
  info.build = static_cast<std::uint16_t>(parts[2]);
  info.revision = static_cast<std::uint16_t>(parts[3]);
  return info;
}

}  // namespace

const VersionInfo& ExecutableVersion() {
  static const VersionInfo info = BuildVersion();
  return info;
}

}  // namespace host::os
