/*
 * Turns the text of an environment variable and a processor count into the number of threads to
 * draw on. A usable setting wins outright; anything else falls back to the clamped processor
 * count, with the refused text handed back to the caller.
 */
#include "host/display/raster/thread_count.h"

#include <algorithm>
#include <cstdlib>

#include "host/os/processors.h"

namespace host::display::raster {

namespace {

// The whole number the text spells (digits alone, blanks around them
// allowed), or 0 for anything else; large numbers come out as the most.
unsigned ReadCount(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const size_t last = text.find_last_not_of(" \t");
  unsigned long long value = 0;
  for (size_t i = first; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    // Clamping after each digit keeps the product from overflowing however long the text: "100"
    // goes 1, 10, 64. The loop still runs on, so "999x" gives 0.
    value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(text[i] - '0'),
                                         kMostDisplayThreads);
  }
  return static_cast<unsigned>(value);
}

}  // namespace

DisplayThreadCount ChooseDisplayThreadCount(const char* setting, unsigned usableProcessors) {
  DisplayThreadCount count;
  if (setting != nullptr) {
    const unsigned asked = ReadCount(setting);
    if (asked >= 1) {
      count.threads = asked;
      return count;
    }
    // Empty text and "0" land here too.
    count.ignoredSetting = setting;
  }
  // A processor count of 0 still gives one thread.
  count.threads = std::clamp(usableProcessors, 1u, kMostDefaultDisplayThreads);
  return count;
}

DisplayThreadCount ChooseDisplayThreadCount() {
  return ChooseDisplayThreadCount(std::getenv(kDisplayThreadsVariable),
                                  host::os::UsableProcessorCount());
}

}  // namespace host::display::raster
