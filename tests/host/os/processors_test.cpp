#include <gtest/gtest.h>

#include <sched.h>

#include <thread>
#include <vector>

#include "host/os/processors.h"

namespace host::os {
namespace {

// The count follows the affinity set, not the machine: a thread held to one
// processor (as taskset or a container's CPU set would hold the process)
// counts one, and a thread held to two counts two.
TEST(UsableProcessors, FollowTheAffinitySet) {
  cpu_set_t own;
  CPU_ZERO(&own);
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  EXPECT_EQ(UsableProcessorCount(), static_cast<unsigned>(CPU_COUNT(&own)));
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) allowed.push_back(cpu);
  }
  for (size_t count = 1; count <= 2 && count <= allowed.size(); ++count) {
    unsigned seen = 0;
    std::thread held([&] {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &set);
      if (sched_setaffinity(0, sizeof set, &set) == 0) seen = UsableProcessorCount();
    });
    held.join();
    EXPECT_EQ(seen, count);
  }
}

}  // namespace
}  // namespace host::os
