#include "host/os/thread_stack.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>

namespace host::os {

namespace {

uintptr_t CallerFrame() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// The soft limit of the main thread's stack, kLargestCountedStack when there
// is none.
size_t StackLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kLargestCountedStack;
  return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace

StackExtent AskThisThreadStack() {
  StackExtent extent;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* base = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &base, &size) == 0 && base != nullptr && size > 0) {
      extent.high = reinterpret_cast<uintptr_t>(base) + size;
      extent.low = extent.high - std::min(size, kLargestCountedStack);
    }
    pthread_attr_destroy(&attr);
  }
  if (extent.high == 0) {
    // Nothing known of the top: what is left below the caller is counted,
    // as if the caller stood half way down.
    extent.high = CallerFrame();
    extent.low = extent.high - std::min(StackLimit(), kLargestCountedStack) / 2;
  }
  return extent;
}

const StackExtent& ThisThreadStack() {
  thread_local const StackExtent extent = AskThisThreadStack();
  return extent;
}

size_t ThisThreadStackSize() { return ThisThreadStack().Size(); }

size_t StackLeft() {
  const uintptr_t frame = CallerFrame();
  const uintptr_t low = ThisThreadStack().low;
  return frame > low ? frame - low : 0;
}

}  // namespace host::os
