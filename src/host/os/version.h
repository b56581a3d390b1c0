#pragma once

#include <cstdint>
#include <string>

namespace host::os {

// The executable's version information, fixed when it is built.
struct VersionInfo {
  bool present = false;   // false when the build gave no version information
  std::string productName;
  std::string internalName;
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t revision = 0;
};

const VersionInfo& ExecutableVersion();

}  // namespace host::os
