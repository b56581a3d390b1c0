#include "host/os/processors.h"

#include <sched.h>

#include <cerrno>
#include <memory>
#include <thread>

namespace host::os {

namespace {

// Affinity sets are read in a buffer that doubles until it holds the set
// (sched_getaffinity answers EINVAL for one too small), up to this many
// processors.
constexpr int kMostProcessorsRead = 1 << 16;

}  // namespace

unsigned UsableProcessorCount() {
  for (int processors = 1024; processors <= kMostProcessorsRead; processors *= 2) {
    const size_t bytes = CPU_ALLOC_SIZE(processors);
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(processors),
                                                         [](cpu_set_t* s) { CPU_FREE(s); });
    if (!set) break;
    CPU_ZERO_S(bytes, set.get());
    if (sched_getaffinity(0, bytes, set.get()) == 0) {
      const int count = CPU_COUNT_S(bytes, set.get());
      if (count > 0) return static_cast<unsigned>(count);
      break;
    }
    if (errno != EINVAL) break;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? machine : 1;
}

}  // namespace host::os
