#include "framework/scene/nodes/scene_walk_stack.h"

#include <algorithm>
#include <atomic>
#include <climits>

#include "core/platform/log/log.h"
#include "host/os/thread_stack.h"

namespace scene_walk {

namespace {

constexpr size_t kKiB = 1024;

// What a level of the deepest walk was measured to take in each kind of
// build, with two thirds as much again for a margin. The deepest were the
// drawing pass over a chain of 3-D lights and the measuring of a chain of
// nodes that take their parent's rectangle: 768 bytes a level sanitized
// (address and undefined-behaviour checks at -O1), 448 unoptimized, 384
// optimized (-O3). scene_walk_stack_test.cpp measures every walk over
// every kind of node against this figure.
constexpr size_t kLevelBytes = ForThisBuild(1280, 768, 640);

std::atomic<bool> sToldShort{false};

}  // namespace

size_t LevelBytes() { return kLevelBytes; }

size_t ReserveBelow(size_t stackSize) { return std::max(256 * kKiB, stackSize / 8) + 256 * kKiB; }

size_t ReserveAbove(size_t stackSize) { return std::max(128 * kKiB, stackSize / 8); }

int DeepestLevel(size_t stackSize) {
  const size_t reserved = ReserveBelow(stackSize) + ReserveAbove(stackSize);
  if (stackSize <= reserved) return 0;
  return static_cast<int>(std::min<size_t>((stackSize - reserved) / kLevelBytes, INT_MAX));
}

int DeepestLevel() {
  // A thread's stack never changes: reckoned once for it.
  thread_local const int deepest = DeepestLevel(host::os::ThisThreadStackSize());
  return deepest;
}

size_t StackBeyondReserve() {
  const size_t left = host::os::StackLeft();
  thread_local const size_t reserve = ReserveBelow(host::os::ThisThreadStackSize());
  return left > reserve ? left - reserve : 0;
}

bool MayGoDeeper(int level) {
  const size_t left = host::os::StackLeft();
  thread_local const size_t needed = ReserveBelow(host::os::ThisThreadStackSize()) + kLevelBytes;
  if (left >= needed) return true;
  if (!sToldShort.exchange(true)) {
    LogError("A walk of the scene tree goes no deeper than level %d: the stack has %zu bytes left, "
             "%zu are needed to go on; the levels below are left out",
             level, left, needed);
  }
  return false;
}

}  // namespace scene_walk
