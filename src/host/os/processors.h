#pragma once

namespace host::os {

// How many processors this process may run on: those of its CPU affinity
// set (taskset, a container's CPU set), which can be far fewer than the
// machine has. Falls back to the machine's count when the set cannot be
// read; at least 1.
unsigned UsableProcessorCount();

}  // namespace host::os
