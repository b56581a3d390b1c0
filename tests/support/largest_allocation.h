#pragma once

#include <cstddef>

namespace test_support {

// The largest single block the process allocates while the object lives,
// on any thread, as the sanitizer's allocator sees it: a test can check that
// a hostile file is refused before anything of the size it claims is made.
// Without a sanitizer allocator nothing is seen (Supported() is false).
class LargestAllocation {
 public:
  LargestAllocation();
  ~LargestAllocation();
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  static bool Supported();
  // Bytes of the largest block allocated since the object was made.
  std::size_t Bytes() const;
};

}  // namespace test_support
