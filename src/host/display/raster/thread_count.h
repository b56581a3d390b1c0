#pragma once

#include <string>

namespace host::display::raster {

// The environment variable that sets how many threads a 3-D device draws
// on: ENGINE_DISPLAY_THREADS=<n>, 1 for the calling thread alone.
inline constexpr const char* kDisplayThreadsVariable = "ENGINE_DISPLAY_THREADS";
// The most threads the variable can ask for, and the most the default takes
// (more gain little on the frames the engine draws).
inline constexpr unsigned kMostDisplayThreads = 64;
inline constexpr unsigned kMostDefaultDisplayThreads = 4;

// How many threads a new 3-D device draws on, counting the calling thread.
struct DisplayThreadCount {
  unsigned threads = 1;
  // The variable's text when it was set to something that is not a count
  // from 1 up (the default was taken instead); empty otherwise.
  std::string ignoredSetting;
};

// ENGINE_DISPLAY_THREADS when it holds a whole number from 1 up (at most
// kMostDisplayThreads); otherwise the processors this process may use (its
// CPU affinity set, not every processor of the machine), up to
// kMostDefaultDisplayThreads.
DisplayThreadCount ChooseDisplayThreadCount();
// The same from the variable's text (null when unset) and the usable
// processors.
DisplayThreadCount ChooseDisplayThreadCount(const char* setting, unsigned usableProcessors);

}  // namespace host::display::raster
