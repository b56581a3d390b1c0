#include "support/largest_allocation.h"

#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ENGINE_TEST_ALLOCATOR_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_TEST_ALLOCATOR_HOOKS 1
#endif

#ifdef ENGINE_TEST_ALLOCATOR_HOOKS
// Part of every sanitizer runtime's allocator interface; declared here as
// not every compiler ships the header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocate)(const volatile void*,
                                                                            std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif

namespace test_support {
namespace {

std::atomic<bool> gWatching{false};
std::atomic<std::size_t> gLargest{0};

#ifdef ENGINE_TEST_ALLOCATOR_HOOKS
void OnAllocate(const volatile void*, std::size_t bytes) {
  if (!gWatching.load(std::memory_order_relaxed)) {
    return;
  }
  std::size_t seen = gLargest.load(std::memory_order_relaxed);
  while (bytes > seen && !gLargest.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
  }
}

void OnFree(const volatile void*) {}

// The sanitizers keep a few hook pairs and cannot remove one: installed
// once, switched on and off by the watching flag.
void InstallHooksOnce() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
  (void)installed;
}
#endif

}  // namespace

LargestAllocation::LargestAllocation() {
#ifdef ENGINE_TEST_ALLOCATOR_HOOKS
  InstallHooksOnce();
#endif
  gLargest.store(0);
  gWatching.store(true);
}

LargestAllocation::~LargestAllocation() { gWatching.store(false); }

bool LargestAllocation::Supported() {
#ifdef ENGINE_TEST_ALLOCATOR_HOOKS
  return true;
#else
  return false;
#endif
}

std::size_t LargestAllocation::Bytes() const { return gLargest.load(); }

}  // namespace test_support
