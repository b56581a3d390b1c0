/*
 * Holds the replaceable time source in a function-local static, constructed on first use, so
 * static initialisers elsewhere can already read or install it.
 */
#include "core/platform/tasks/platform_time.h"

#include <utility>

#include "host/os/clock.h"

namespace {

std::function<uint32_t()>& TimeSource() {
  static std::function<uint32_t()> source;
  return source;
}

}  // namespace

uint32_t GetPlatformTime() {
  const auto& source = TimeSource();
  return source ? source() : host::os::TimeMs();
}

void SetPlatformTimeSource(std::function<uint32_t()> source) { TimeSource() = std::move(source); }
