#include "support/allocated_bytes.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ENGINE_TEST_ALLOCATED_BYTES_FROM_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ENGINE_TEST_ALLOCATED_BYTES_FROM_SANITIZER 1
#endif

#ifdef ENGINE_TEST_ALLOCATED_BYTES_FROM_SANITIZER
// Part of every sanitizer runtime's allocator interface; declared here as
// not every compiler ships the header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace test_support {

std::size_t AllocatedBytes() {
#ifdef ENGINE_TEST_ALLOCATED_BYTES_FROM_SANITIZER
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace test_support
