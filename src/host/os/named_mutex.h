#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace host::os {

// A recursive mutex that a thread may also try to take with a time limit.
using RecursiveMutex = std::recursive_timed_mutex;

// The mutex known under a name inside this process: every call with the same
// name, while someone still holds the previous result, gives the same mutex.
// Names are process-local; nothing is shared with other processes.
std::shared_ptr<RecursiveMutex> OpenNamedMutex(const std::string& name);

}  // namespace host::os
